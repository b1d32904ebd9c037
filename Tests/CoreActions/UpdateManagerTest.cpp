#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Security/Sha256.h"
#include "CORE/Business/UpdateManager.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using Korvel::CORE::UpdateManager;
namespace fs = std::filesystem;

constexpr const char* NODE = "https://127.0.0.1:8443/node/CommunicationNodeV2";

class UpdateManagerTest : public testing::Test {
protected:
    UpdateManagerTest() {
        LogAtLevel(7);
        WriteFile(fixture, "#!/bin/sh\necho installing\n");
    }
    UpdateManager Manager(std::chrono::milliseconds limit = UpdateManager::DEFAULT_RUN_LIMIT) {
        return UpdateManager(communication, 7, NODE, limit);
    }
    /// The agent-update server's answer offering `version` as installer `id`.
    static AgentInstallerInfo Offer(const std::string& version, std::int64_t id = 31,
                                    std::optional<std::string> sha256 = std::nullopt, std::uint16_t status = 200) {
        AgentInstallerInfo info;
        info.version = version;
        info.id = id;
        info.httpStatus = status;
        info.sha256 = std::move(sha256);
        info.modificationDate = wxDateTime(static_cast<time_t>(1700000000));
        return info;
    }
    std::string Digest() const { return Sha256OfFile(fixture); }
    fs::path Folder(const std::string& name) const {
        return root.ServiceDir("temp") / "Downloads" / "AgentInstaller" / name;
    }
    /// The runner's answer for the installer at `path`.
    void AnswerInstaller(const fs::path& path, int status, bool timedOut = false) {
        Korvel::Common::Platform::CommandResult result;
        result.status = status;
        result.timedOut = timedOut;
        root.commandRunner->AnswerResult(std::string(Korvel::Common::Platform::ICommandRunner::SHELL_PATH) + " " +
                                             path.string() +
                                             " -- AGENT_SERVER_ADDRESS=https://127.0.0.1:8443/node AGENT_PROFILE_ID=7",
                                         result);
    }
    static void PrivateFolder(const fs::path& folder) {
        std::error_code error;
        ASSERT_TRUE(Korvel::Common::Platform::CreateOwnerOnlyFolders(folder, error)) << error.message();
    }
    std::size_t Logged(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }

    TestRoot root;
    fs::path fixture = root.Root() / "fixtures" / "AgentInstaller.9.25.3.0.pkg";
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
};

TEST_F(UpdateManagerTest, ANewerAgentFromTheUpdateServerIsDownloadedCheckedAndRun) {
    struct Case {
        int exitStatus;
        bool timedOut;
        InstallStatus result;
    } const cases[] = {{0, false, INSTALL_INSTALLER_SUCCEEDED},
                       {1, false, INSTALL_INSTALLER_FAILED},
                       {-1, true, INSTALL_INSTALLER_FAILED}};
    for (const auto& c : cases) {
        fs::remove_all(root.ServiceDir("temp") / "Downloads");
        communication = std::make_shared<FakeCommunicationSystem>();
        communication->ScriptInstallerInfo({Offer("9.25.3", 31, Digest())});
        communication->ScriptDownloads({fixture});
        const fs::path installer = Folder("31") / fixture.filename();
        AnswerInstaller(installer, c.exitStatus, c.timedOut);
        auto manager = Manager();
        EXPECT_EQ(manager.UpdateAgentByRenova(), c.result);
        EXPECT_FALSE(manager.VerificationFailed());
        const auto downloads = communication->Downloads();
        ASSERT_EQ(downloads.size(), 1u);
        EXPECT_EQ(downloads[0].type, DownloadFileType::UpdateServerInstaller);
        EXPECT_EQ(downloads[0].path, Folder("31").string());
        EXPECT_EQ(downloads[0].expectedSha256, Digest());
        EXPECT_EQ(communication->InstallerInfoRequests(), std::vector<bool>{true});
        EXPECT_EQ((fs::status(Folder("31")).permissions() & fs::perms::all), fs::perms::owner_all);
    }
    const auto lines = root.commandRunner->CommandLines();
    ASSERT_EQ(lines.size(), 3u);
    // The platform's shell by its absolute path, never one found through PATH.
    EXPECT_EQ(lines[0].program, Korvel::Common::Platform::ICommandRunner::SHELL_PATH);
    EXPECT_TRUE(fs::path(lines[0].program).is_absolute());
    EXPECT_EQ(lines[0].arguments,
              (std::vector<std::string>{(Folder("31") / fixture.filename()).string(), "--",
                                        "AGENT_SERVER_ADDRESS=https://127.0.0.1:8443/node", "AGENT_PROFILE_ID=7"}));
    EXPECT_EQ(Logged("Installer not verified by digest"), 0u);
}

TEST_F(UpdateManagerTest, VersionAnswersThatAreNotNewer) {
    struct Case {
        const char* name;
        std::optional<AgentInstallerInfo> answer;
        InstallStatus result;
    } const cases[] = {
        {"the same version", Offer("9.25.2.2"), INSTALL_UP_TO_DATE},
        {"a letter reads as 0", Offer("9.25.x.1"), INSTALL_UP_TO_DATE},
        {"no version on the server", Offer("", -1, std::nullopt, 204), INSTALL_NO_VERSION_ON_SERVER},
        {"no answer", std::nullopt, INSTALL_UP_TO_DATE},
        {"five parts", Offer("9.25.3.0.1"), INSTALL_UP_TO_DATE},
        {"a part beyond 32 bits", Offer("9.4294967296"), INSTALL_UP_TO_DATE},
    };
    for (const auto& c : cases) {
        communication = std::make_shared<FakeCommunicationSystem>();
        communication->ScriptInstallerInfo({c.answer});
        EXPECT_EQ(Manager().UpdateAgentByRenova(), c.result) << c.name;
        EXPECT_TRUE(communication->Downloads().empty()) << c.name;
    }
    EXPECT_TRUE(root.commandRunner->CommandLines().empty());
}

TEST_F(UpdateManagerTest, VersionTexts) {
    using Version = UpdateManager::VersionType;
    struct Case {
        const char* text;
        std::optional<Version> version;
        const char* folder;
    } const cases[] = {
        {"9.25.3", Version{{9, 25, 3, 0}}, "9.25.3"},
        {"9.25.x.1", Version{{9, 25, 0, 1}}, "9.25.0.1"},
        {"9.25.3.", Version{{9, 25, 3, 0}}, "9.25.3.0"},
        {"10.0.0.12", Version{{10, 0, 0, 12}}, "10.0.0.12"},
        {"1.2.3.4.5", std::nullopt, nullptr},
        {"../../etc", std::nullopt, nullptr},
        {"1.99999999999", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        const auto version = UpdateManager::ParseVersion(c.text);
        EXPECT_EQ(version, c.version) << c.text;
        if (version) {
            EXPECT_EQ(UpdateManager::VersionFolderName(c.text, *version), c.folder) << c.text;
        }
    }
    EXPECT_TRUE((Version{{9, 25, 3, 0}}) > UpdateManager::LOCAL_VERSION);
    EXPECT_FALSE((Version{{9, 25, 0, 1}}) > UpdateManager::LOCAL_VERSION);
    EXPECT_EQ(UpdateManager::LOCAL_VERSION.ToString(), "[9.25.2.2]");
}

TEST_F(UpdateManagerTest, TheServerAddressIsCutBeforeTheNodePath) {
    for (const auto& [address, expected] : std::vector<std::pair<std::string, std::string>>{
             {NODE, "https://127.0.0.1:8443/node"}, {"https://127.0.0.1:8443/other", "https://127.0.0.1:8443/other"}}) {
        UpdateManager manager(communication, 12, address);
        const auto arguments = manager.InstallerArguments();
        EXPECT_EQ(arguments.at(2), "AGENT_SERVER_ADDRESS=" + expected);
        EXPECT_EQ(arguments.at(3), "AGENT_PROFILE_ID=12");
    }
}

TEST_F(UpdateManagerTest, ACheckedCachedInstallerIsReusedAndAnyOtherReplaced) {
    struct Case {
        const char* name;
        const char* cachedName;
        bool tampered;
        bool reused;
    } const cases[] = {
        {"matching version, size, date and digest", "AgentInstaller.9.25.3.0.pkg", false, true},
        {"a name without the version", "Installer.pkg", false, false},
        {"another version", "AgentInstaller.9.25.4.0.pkg", false, false},
        {"another digest", "AgentInstaller.9.25.3.0.pkg", true, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(root.ServiceDir("temp") / "Downloads");
        communication = std::make_shared<FakeCommunicationSystem>();
        communication->ScriptInstallerInfo({Offer("9.25.3", 31, Digest())});
        communication->ScriptDownloads({fixture});
        PrivateFolder(Folder("31"));
        const fs::path cached = Folder("31") / c.cachedName;
        fs::copy_file(fixture, cached);
        if (c.tampered) WriteFile(cached, "#!/bin/sh\necho tampered\n");
        AnswerInstaller(cached, 0);
        AnswerInstaller(Folder("31") / fixture.filename(), 0);
        auto manager = Manager();
        EXPECT_EQ(manager.UpdateAgentByRenova(), INSTALL_INSTALLER_SUCCEEDED) << c.name;
        EXPECT_FALSE(manager.VerificationFailed()) << c.name;
        EXPECT_EQ(communication->Downloads().size(), c.reused ? 0u : 1u) << c.name;
        EXPECT_EQ(fs::exists(cached), c.reused || std::string(c.cachedName) == fixture.filename().string()) << c.name;
        EXPECT_EQ(Sha256OfFile(root.commandRunner->CommandLines().back().arguments.at(0)), Digest()) << c.name;
    }
    EXPECT_EQ(Logged("Installer for version [9.25.3.0] already downloaded, reusing"), 1u);
    EXPECT_EQ(Logged("is stale or invalid, removing"), 3u);
}

TEST_F(UpdateManagerTest, ACachedLinkOrFolderIsNeverReusedNorFollowed) {
    const fs::path outside = root.Root() / "outside.pkg";
    fs::copy_file(fixture, outside);
    for (const bool link : {true, false}) {
        fs::remove_all(root.ServiceDir("temp") / "Downloads");
        communication = std::make_shared<FakeCommunicationSystem>();
        communication->ScriptInstallerInfo({Offer("9.25.3", 31, Digest())});
        communication->ScriptDownloads({std::nullopt});
        PrivateFolder(Folder("31"));
        const fs::path cached = Folder("31") / "AgentInstaller.9.25.3.0.pkg";
        if (link)
            fs::create_symlink(outside, cached);
        else
            fs::create_directory(cached);
        EXPECT_EQ(Manager().UpdateAgentByRenova(), INSTALL_DOWNLOAD_FAILED) << link;
        EXPECT_EQ(communication->Downloads().size(), 1u) << link;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(root.commandRunner->CommandLines().empty());
}

TEST_F(UpdateManagerTest, AnInstallerThatFailsItsChecksIsDeletedAndNeverRun) {
    struct Case {
        const char* name;
        std::optional<std::string> digest;
        fs::perms folderMode;
        const char* logged;
    } const cases[] = {
        {"another digest", std::string(64, 'a'), fs::perms::owner_all,
         "Installer verification failed: expected SHA-256 aaaa"},
        {"a folder others can change", std::nullopt, fs::perms::all, "Installer folder is not private"},
    };
    for (const auto& c : cases) {
        fs::remove_all(root.ServiceDir("temp") / "Downloads");
        communication = std::make_shared<FakeCommunicationSystem>();
        communication->ScriptInstallerInfo({Offer("9.25.3", 31, c.digest)});
        communication->ScriptDownloads({fixture});
        PrivateFolder(Folder("31"));
        fs::permissions(root.ServiceDir("temp") / "Downloads" / "AgentInstaller", c.folderMode);
        auto manager = Manager();
        EXPECT_EQ(manager.UpdateAgentByRenova(), INSTALL_DOWNLOAD_FAILED) << c.name;
        EXPECT_TRUE(manager.VerificationFailed()) << c.name;
        EXPECT_FALSE(fs::exists(Folder("31") / fixture.filename())) << c.name;
        EXPECT_EQ(Logged(c.logged), 1u) << c.name;
    }
    EXPECT_NE(FindLogLines(root.LogFile(), "expected SHA-256")[0].message.find(Digest()), std::string::npos);
    EXPECT_TRUE(root.commandRunner->CommandLines().empty());
}

TEST_F(UpdateManagerTest, WithoutADigestTheInstallerRunsAfterAWarning) {
    communication->ScriptInstallerInfo({Offer("9.25.3", -1)});
    communication->ScriptDownloads({fixture});
    AnswerInstaller(Folder("9.25.3") / fixture.filename(), 0);
    EXPECT_EQ(Manager().UpdateAgentByRenova(), INSTALL_INSTALLER_SUCCEEDED);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Installer not verified by digest: the server sent none")[0].level, "WRN");
}

TEST_F(UpdateManagerTest, TheNodesFileStatusDecides) {
    struct Case {
        RemoteFileStatus status;
        InstallStatus result;
        std::size_t downloads;
    } const cases[] = {
        {RemoteFileStatus::NewVersionOnServer, INSTALL_INSTALLER_SUCCEEDED, 1},
        {RemoteFileStatus::UpdatingOnServer, INSTALL_UPDATING_ON_SERVER, 0},
        {RemoteFileStatus::UpToDate, INSTALL_UP_TO_DATE, 0},
        {RemoteFileStatus::NotFoundOnServer, INSTALL_NO_VERSION_ON_SERVER, 0},
        {RemoteFileStatus::Unknown, INSTALL_FILE_STATUS_UNUSABLE, 0},
        {static_cast<RemoteFileStatus>(9), INSTALL_UNKNOWN_FILE_STATUS, 0},
    };
    for (const auto& c : cases) {
        fs::remove_all(root.ServiceDir("temp") / "Downloads");
        communication = std::make_shared<FakeCommunicationSystem>();
        communication->ScriptInstallerInfo({Offer("9.25.3", 77, Digest(), 0)});
        communication->ScriptFileStatus({c.status});
        FileInformationResponseInfo information;
        information.length = fs::file_size(fixture);
        information.lastModified = wxDateTime(static_cast<time_t>(1700000000));
        communication->ScriptFileInformation({information});
        communication->ScriptDownloads({fixture});
        AnswerInstaller(Folder("77") / fixture.filename(), 0);
        EXPECT_EQ(Manager().UpdateAgentByDexmon(), c.result) << static_cast<int>(c.status);
        EXPECT_EQ(communication->InstallerInfoRequests(), std::vector<bool>{false});
        const auto downloads = communication->Downloads();
        ASSERT_EQ(downloads.size(), c.downloads) << static_cast<int>(c.status);
        if (!downloads.empty()) {
            EXPECT_EQ(downloads[0].type, DownloadFileType::AgentInstaller);
            EXPECT_EQ(downloads[0].id, 77);
            EXPECT_EQ(downloads[0].expectedLength, fs::file_size(fixture));
        }
        const auto asked = communication->FileStatusRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].type, 5);
        EXPECT_EQ(asked[0].id, 77);
    }
}

TEST_F(UpdateManagerTest, TheRealInstallerRunGetsItsArgumentsSeparatelyAndIsBounded) {
    root.UseHostCommandRunner();
    // The installer writes its arguments beside itself, one a line; its folder has blanks in it.
    WriteFile(fixture, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n");
    communication->ScriptInstallerInfo({Offer("9.25.3", 31, Digest())});
    communication->ScriptDownloads({fixture});
    ASSERT_NE(Folder("31").string().find(' '), std::string::npos);
    EXPECT_EQ(Manager().UpdateAgentByRenova(), INSTALL_INSTALLER_SUCCEEDED);
    EXPECT_EQ(ReadFile(Folder("31") / "arguments.txt"),
              "--\nAGENT_SERVER_ADDRESS=https://127.0.0.1:8443/node\nAGENT_PROFILE_ID=7\n");

    // One that never ends is stopped at the run limit.
    fs::remove_all(root.ServiceDir("temp") / "Downloads");
    WriteFile(fixture, "#!/bin/sh\nexec sleep 600\n");
    communication = std::make_shared<FakeCommunicationSystem>();
    communication->ScriptInstallerInfo({Offer("9.25.3", 31, Digest())});
    communication->ScriptDownloads({fixture});
    EXPECT_EQ(Manager(std::chrono::milliseconds(500)).UpdateAgentByRenova(), INSTALL_INSTALLER_FAILED);
}

}  // namespace
