#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Applications/TrayIcon.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using Korvel::Testing::ReadFile;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WriteFile;

/// Counts the pump's steps; after `limit` steps it throws, so that a test leaves the endless pump.
class CountingEventQueue : public Korvel::Common::Platform::IEventQueue {
public:
    struct Stop {};
    explicit CountingEventQueue(int limit = 1000) : _limit(limit) {}
    void DispatchNext(bool wait) override {
        waits.push_back(wait);
        if (static_cast<int>(waits.size()) >= _limit) throw Stop{};
    }
    std::vector<bool> waits;

private:
    int _limit;
};

struct TrayRoot {
    TrayRoot() { Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel(); }
    std::size_t LogCount(const std::string& needle) const {
        return Korvel::Testing::FindLogLines(root.LogFile(), needle).size();
    }
    TestRoot root;
};

std::string Description() {
    return Korvel::Common::Serialize(Korvel::Common::TrayIconInfo{true, "Agent", "icon.png", "", "Korvel Agent 9.2"});
}

TEST(GetIconParameters, TheLastOfEachPrefixWinsAndEmptyValuesDoNotCount) {
    const auto parameters = Korvel::CORE::GetIconParameters(
        {L"prog", L"agent-icon", L"--port=1", L"--file=/a", L"--port=8080", L"--file=", L"--port=", L"--file=/b"});
    EXPECT_EQ(parameters, (std::map<std::string, std::string>{{"file", "/b"}, {"port", "8080"}}));
    EXPECT_TRUE(Korvel::CORE::GetIconParameters({L"prog", L"--port", L"--file"}).empty());
    EXPECT_EQ(Korvel::CORE::GetTrayIconFile({}), "");
}

TEST(GetTrayIconPort, ReadsADecimalNumberOrThrows) {
    using Parameters = std::map<std::string, std::string>;
    EXPECT_EQ(Korvel::CORE::GetTrayIconPort(Parameters{}), 0u);
    EXPECT_EQ(Korvel::CORE::GetTrayIconPort(Parameters{{"port", "8080"}}), 8080u);
    EXPECT_EQ(Korvel::CORE::GetTrayIconPort(Parameters{{"port", "9026 trailing"}}), 9026u);
    EXPECT_THROW(Korvel::CORE::GetTrayIconPort(Parameters{{"port", "abc"}}), std::invalid_argument);
    EXPECT_THROW(Korvel::CORE::GetTrayIconPort(Parameters{{"port", "99999999999999999999999"}}), std::out_of_range);
}

TEST(SaveTrayIconPid, WritesTheBarePidIntoAnOwnRegularFileOnly) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& pidFile, TrayRoot&)> prepare;
        std::function<void(const fs::path& pidFile, TrayRoot&)> check;
    };
    const auto holds = [](const std::string& content) {
        return [content](const fs::path& pidFile, TrayRoot&) { EXPECT_EQ(ReadFile(pidFile), content); };
    };
    const Case cases[] = {
        {"no file yet", [](const fs::path&, TrayRoot&) {}, holds("4242")},
        {"a longer pid of an earlier run", [](const fs::path& file, TrayRoot&) { WriteFile(file, "99999999\n"); },
         holds("4242")},
        {"a planted link",
         [](const fs::path& file, TrayRoot& fixture) {
             WriteFile(fixture.root.Root() / "target", "precious");
             fs::create_symlink(fixture.root.Root() / "target", file);
         },
         [](const fs::path& file, TrayRoot& fixture) {
             EXPECT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(ReadFile(fixture.root.Root() / "target"), "precious");
         }},
        {"a file of another user",
         [](const fs::path& file, TrayRoot& fixture) {
             WriteFile(file, "theirs");
             struct stat status {};
             ASSERT_EQ(::stat(file.c_str(), &status), 0);
             fixture.root.userDirectory->effectiveUid = status.st_uid + 1;
         },
         holds("theirs")},
        {"a folder of that name", [](const fs::path& file, TrayRoot&) { fs::create_directories(file); },
         [](const fs::path& file, TrayRoot&) { EXPECT_TRUE(fs::is_directory(file)); }},
        {"a pipe of that name", [](const fs::path& file, TrayRoot&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         [](const fs::path& file, TrayRoot&) { EXPECT_TRUE(fs::is_fifo(file)); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TrayRoot fixture;
        const auto description = fixture.root.Root() / "tmp" / "description";
        fs::create_directories(description.parent_path());
        const fs::path pidFile = description.string() + ".pid";
        test.prepare(pidFile, fixture);
        Korvel::CORE::SaveTrayIconPid(description.string());
        test.check(pidFile, fixture);
    }
}

TEST(TrayMenu, TheActionOpensTheLocalPageWithoutAShell) {
    TrayRoot fixture;
    fixture.root.commandRunner->Answer("open http://localhost:8080", "");
    const auto menu = Korvel::CORE::MakeTrayMenu("Korvel Agent 9.2", 8080);
    EXPECT_EQ(menu->text, "Korvel Agent 9.2");
    EXPECT_FALSE(menu->subMenu);
    menu->action();
    ASSERT_EQ(fixture.root.commandRunner->CommandLines().size(), 1u);
    const auto command = fixture.root.commandRunner->CommandLines().front();
    EXPECT_EQ(command.program, "open");
    EXPECT_EQ(command.arguments, std::vector<std::string>{"http://localhost:8080"});
}

TEST(Tray, EachLoopStepTakesOneEventAsAsked) {
    auto events = std::make_shared<CountingEventQueue>();
    Korvel::CORE::Tray tray(Korvel::CORE::MakeTrayMenu("entry", 1), "icon.png", "Agent", events);
    EXPECT_EQ(tray.Icon(), "icon.png");
    EXPECT_EQ(tray.Tooltip(), "Agent");
    EXPECT_TRUE(tray.TrayLoop(true));
    EXPECT_TRUE(tray.TrayLoop(false));
    EXPECT_EQ(events->waits, (std::vector<bool>{true, false}));
}

TEST(LaunchIconMac, RecordsItsPidThenPumpsEventsWaitingForEach) {
    TrayRoot fixture;
    const auto file = fixture.root.Root() / "description";
    WriteFile(file, Description());
    auto events = std::make_shared<CountingEventQueue>(3);
    EXPECT_THROW(Korvel::CORE::LaunchIconMac({L"prog", L"agent-icon", L"--file=" + file.wstring()}, events),
                 CountingEventQueue::Stop);
    EXPECT_EQ(events->waits, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ReadFile(file.string() + ".pid"), "4242");
    EXPECT_EQ(fixture.LogCount("Can't parse the requested port, using default value"), 1u);
}

TEST(LaunchIconMac, WithoutADescriptionFileNamedNothingHappens) {
    TrayRoot fixture;
    auto events = std::make_shared<CountingEventQueue>();
    EXPECT_EQ(Korvel::CORE::LaunchIconMac({L"prog", L"agent-icon", L"--port=8080", L"--file="}, events), -1);
    EXPECT_TRUE(events->waits.empty());
    EXPECT_EQ(fixture.LogCount("Can't parse the file, Tray Icon could not be launched"), 1u);
}

TEST(LaunchIconMac, ADescriptionThatIsNoArchiveEndsInAnExceptionAfterThePidFile) {
    const std::string valid = Description();
    const struct {
        const char* name;
        std::optional<std::string> content;
    } cases[] = {
        {"missing", std::nullopt},
        {"not an archive", std::string("just some text")},
        {"cut short", valid.substr(0, valid.size() - 8)},
        {"a huge declared length", std::string("22 serialization::archive 18 0 0 1 5 Agent 99999999999 icon")},
        {"longer than an archive of it can be", valid + std::string(70000, ' ')},
        {"empty", std::string()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TrayRoot fixture;
        const auto file = fixture.root.Root() / "description";
        if (test.content) WriteFile(file, *test.content);
        auto events = std::make_shared<CountingEventQueue>();
        EXPECT_ANY_THROW(Korvel::CORE::LaunchIconMac({L"--port=8080", L"--file=" + file.wstring()}, events));
        EXPECT_TRUE(events->waits.empty());
        EXPECT_TRUE(fs::exists(file.string() + ".pid"));
    }
}

}  // namespace
