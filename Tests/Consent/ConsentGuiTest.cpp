// The console user's consent through the real dialog: the remote-support module runs in this test
// process (as root) over the real service-side IPC, with the product's queue names; the real user
// program runs as the console account 65534 on an Xvfb of the test's own. The dialog dump of the
// user program says where the accept button is; xdotool clicks there, as a user would.
#include "Base/Common/Platform/Host/HostConsoleSession.h"
#include "Base/Common/Security/Base64.h"
#include "Tests/Consent/ConsentTesting.h"
#include "Tests/IPC/IPCPeerChild.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/XvfbDisplay.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <fstream>
#include <optional>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
namespace fs = std::filesystem;

constexpr std::uint32_t CONSOLE_UID = 65534;
constexpr int ACCEPT_BUTTON = 5100;
const char* const USER_PROGRAM = "Korvel.Agent.NuclixService.User";
const char* const PROFILE = R"({"profile":"42","communication":{"port":"9025"}})";
const char* const AGENT_CONFIG =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<Configuration><communication port="9026" registerPeriod="60"><serverAddress><url>http://127.0.0.1:9/conserver</url></serverAddress></communication><profile id="42"/></Configuration>)";

class ConsentGuiTest : public ConsentFixture {
protected:
    ConsentGuiTest() : ConsentFixture() { names = Korvel::CORE::IPCQueueNames{}; }

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the user program as the console account";
        // A bin copy the console account can run, with its profile copy and the test cipher material.
        fs::permissions(root.Root(), fs::perms(0711));
        fs::create_directories(bin);
        fs::permissions(bin, fs::perms(0755));
        for (const fs::path& file : {fs::path(KORVEL_USER_PROGRAM), fs::path(KORVEL_COMMON_LIBRARY)}) {
            fs::copy_file(file, bin / file.filename());
            fs::permissions(bin / file.filename(), fs::perms(0755));
        }
        WriteFile(bin / "agent.config", AGENT_CONFIG);
        WriteFile(bin / "agent_config.bin", ::Base64Encode(PROFILE));
        fs::copy_file(fs::path(KORVEL_FIXTURES_DIR) / "cipher" / "test-material.bin", material);
        fs::permissions(material, fs::perms(0644));
        fs::create_directories(home);
        fs::permissions(root.Root() / "home", fs::perms(0755));
        ASSERT_EQ(::chown(home.c_str(), CONSOLE_UID, CONSOLE_UID), 0);
        // The console account as the host reports it in test-hook builds.
        ::setenv("KORVEL_CONSOLE_USER", std::to_string(CONSOLE_UID).c_str(), 1);
        auto services = Korvel::Common::Platform::Current();
        services.consoleSession = std::make_shared<Korvel::Common::Platform::Host::HostConsoleSession>();
        Korvel::Common::Platform::Replace(std::move(services));
    }
    void TearDown() override { ::unsetenv("KORVEL_CONSOLE_USER"); }

    std::unique_ptr<PeerChild> StartUserProgram() {
        const std::vector<std::string> argv{"/usr/bin/setsid",
                                            "/usr/bin/setpriv",
                                            "--reuid=" + std::to_string(CONSOLE_UID),
                                            "--regid=" + std::to_string(CONSOLE_UID),
                                            "--clear-groups",
                                            (bin / USER_PROGRAM).string(),
                                            "user-mode"};
        return std::make_unique<PeerChild>(
            argv, std::map<std::string, std::string>{{"KORVEL_ROOT", root.Root().string()},
                                                     {"KORVEL_TESTING", "1"},
                                                     {"KORVEL_CIPHER_MATERIAL", material.string()},
                                                     {"KORVEL_DIALOG_DUMP", dump.string()},
                                                     {"HOME", home.string()},
                                                     {"LC_ALL", "C.UTF-8"},
                                                     {"TZ", "UTC0"},
                                                     {"NO_AT_BRIDGE", "1"},
                                                     {"DISPLAY", display.Name()}});
    }

    /// The screen centre of the widget in the last consent dialog of the dump, once there is one.
    std::optional<std::pair<int, int>> DumpedCentre(int id) const {
        std::ifstream in(dump);
        std::optional<std::pair<int, int>> centre;
        for (std::string text; std::getline(in, text);) {
            const auto line = nlohmann::json::parse(text, nullptr, false);
            if (!line.is_object() || line.value("dialog", "") != "RemoteControlDialog") continue;
            for (const auto& widget : line.value("widgets", nlohmann::json::array()))
                if (widget.value("id", 0) == id) {
                    const auto& rect = widget.at("rect");
                    centre = std::pair{rect[0].get<int>() + rect[2].get<int>() / 2,
                                       rect[1].get<int>() + rect[3].get<int>() / 2};
                }
        }
        return centre;
    }
    /// The screen as it is now, kept as a test artefact.
    void Screenshot(const std::string& name) const {
        const fs::path folder = KORVEL_ARTEFACTS_DIR;
        fs::create_directories(folder);
        EXPECT_TRUE(display.Screenshot(folder / (name + ".png")));
    }

    XvfbDisplay display;
    fs::path bin = root.Root() / "userbin";
    fs::path home = root.Root() / "home" / "console";
    fs::path material = root.Root() / "cipher-material.bin";
    fs::path dump = home / "dialogs.jsonl";
};

TEST_F(ConsentGuiTest, TheConsoleUserAcceptsInTheDialogAndTheSessionResultSaysSo) {
    StartService(bin / USER_PROGRAM);
    auto user = StartUserProgram();
    ASSERT_TRUE(WaitUntil([&] { return bridge->GetUsersList().size() == 1; }, 30s)) << "no registration";
    EXPECT_EQ(bridge->GetUsersList().begin()->second.userId, CONSOLE_UID);

    RequestSession();
    ASSERT_EQ(communication->IpcSent().size(), 1u) << "the console account's session was not asked";
    const bool shown = WaitUntil([&] { return DumpedCentre(ACCEPT_BUTTON).has_value(); }, 20s);
    Screenshot("consent-dialog-module");
    ASSERT_TRUE(shown) << "no consent dialog came up";
    const auto [x, y] = *DumpedCentre(ACCEPT_BUTTON);
    std::string output;
    ASSERT_EQ(
        RunProgram({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}, &output), 0)
        << output;

    const bool answered = WaitUntil([&] { return QueuedActions(32018) == 1; }, 20s);
    if (!answered) Screenshot("consent-dialog-module-unanswered");
    ASSERT_TRUE(answered) << "the dialog was not answered";
    RunQueued();
    const auto results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, "2");
    EXPECT_EQ(results[0].response, "1");
    EXPECT_EQ(FindLogLines(root.LogFile(), "Authorization response refused").size(), 0u);
}

}  // namespace
