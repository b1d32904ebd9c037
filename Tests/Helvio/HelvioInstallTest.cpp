#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Security/Sha256.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/DownloadAgent.h"
#include "Tests/Helvio/HelvioTesting.h"
#include "Tests/Helvio/RecordingAgentTools.h"
#include "Tests/Helvio/WorkstationApi.h"
#include "Tests/IO/TestPeer.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::DownloadAgent;
using Korvel::Helvio::HelvioActions;
using Korvel::Helvio::HelvioDataSourceV2;
using Korvel::Testing::RecordingAgentTools;
namespace fs = std::filesystem;

class HelvioInstallTest : public Korvel::Testing::HelvioFixture {
protected:
    HelvioInstallTest() {
        Platform::ReplaceRemoteSupport({screenSharing, tools});
        package = root.Root() / "kontrel.pkg";
        Korvel::Testing::WriteFile(package, "the installer package");
        communication->SetConnectedToMessaging(true);
    }

    void Publish(const std::string& version, const std::string& fileName, const std::string& date,
                 const std::string& sha256) {
        std::string record =
            "{\"version\":\"" + version + "\",\"fileName\":\"" + fileName + "\",\"modificationDate\":\"" + date + "\"";
        if (!sha256.empty()) record += ",\"sha256\":\"" + sha256 + "\"";
        Korvel::Testing::WriteFile(served / "version", record + "}");
    }
    void Store(const std::string& url) { ASSERT_TRUE(HelvioDataSourceV2::SetKontrelDataValue(url, true)); }
    void Install() {
        ActionParameters none;
        (void)actions->OnInstallAgentKontrel(none);
    }
    bool InstallerRan() const { return !tools->calls.empty() && tools->calls[0][0] == "installer"; }

    static fs::path Made(fs::path folder) {
        fs::create_directories(folder);
        return folder;
    }

    fs::path served = Made(root.Root() / "served");
    Korvel::Testing::TestPeer peer{
        {.tls = true, .certName = "server", .root = served, .log = root.Root() / "peer.log"}};
    std::shared_ptr<RecordingAgentTools> tools = std::make_shared<RecordingAgentTools>(root.Root());
    fs::path package;
    std::unique_ptr<HelvioActions> actions = NewActions();
};

TEST_F(HelvioInstallTest, AVerifiedInstallerIsInstalledConfiguredAndFollowedByPortAndMessaging) {
    Store(peer.BaseUrl() + "/kontrel/");
    Publish("2.1", "Kontrel.pkg", "2020-01-01T00:00:00Z", Sha256OfFile(package));
    communication->ScriptDownloads({package});
    Install();

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value("path", ""), "/kontrel/version");
    EXPECT_TRUE(Korvel::Testing::TestPeer::HasHeader(requests[0], "X-KORVEL-TENANT-ALIAS"));
    EXPECT_FALSE(Korvel::Testing::TestPeer::Header(requests[0], "X_KORVEL_AGENT_VERSION").empty());
    const auto downloads = communication->Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].type, DownloadFileType::RemoteControlAgent);
    EXPECT_EQ(downloads[0].expectedSha256, Sha256OfFile(package));
    EXPECT_EQ(fs::path(downloads[0].path), DownloadAgent::DownloadFolder() / "2.1");
    EXPECT_EQ(fs::status(DownloadAgent::DownloadFolder() / "2.1").permissions() & fs::perms::all, fs::perms::owner_all);

    const auto installed = (DownloadAgent::DownloadFolder() / "2.1" / "Kontrel.pkg").string();
    ASSERT_EQ(tools->calls.size(), 2u);
    EXPECT_EQ(tools->calls[0], (std::vector<std::string>{"installer", "-pkg", installed, "-target", "/"}));
    EXPECT_EQ(tools->calls[1], (std::vector<std::string>{"sh", tools->ConfigurationScriptPath().string(), "-d",
                                                         peer.BaseUrl() + "/Dexmon", "-u", "/repserver"}));
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{30063}));
    ASSERT_EQ(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).size(), 1u);
    EXPECT_EQ(Logged("KONTREL installer not verified by digest"), 0u);
}

TEST_F(HelvioInstallTest, AVersionRecordNestedTooDeeplyIsAParseErrorAndTheDownloadGoesOnWithoutIt) {
    Store(peer.BaseUrl() + "/kontrel/");
    Korvel::Testing::WriteFile(served / "version", "{\"name\":" + std::string(100000, '['));
    Install();
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Unable to parse KONTREL installer version info");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_NE(lines[0].message.find(NestingLimit::Message()), std::string::npos);
    EXPECT_EQ(Logged("Unable to get KONTREL installer version info, downloading unconditionally"), 1u);
    ASSERT_EQ(communication->Downloads().size(), 1u);
    EXPECT_FALSE(communication->Downloads()[0].expectedSha256);
}

class HelvioLinkedFolderTest : public HelvioInstallTest, public testing::WithParamInterface<std::string> {};

TEST_P(HelvioLinkedFolderTest, ALinkAnywhereInTheDownloadFoldersRefusesTheInstall) {
    // The folder named by the case is a link to a folder another account could control.
    const fs::path downloads = DownloadAgent::DownloadFolder().parent_path();
    const fs::path linked = GetParam() == "Downloads" ? downloads : DownloadAgent::DownloadFolder();
    const fs::path elsewhere = Made(root.Root() / "elsewhere");
    fs::create_directories(linked.parent_path());
    fs::remove_all(linked);
    fs::create_directory_symlink(elsewhere, linked);
    Store(peer.BaseUrl() + "/kontrel/");
    Publish("2.1", "Kontrel.pkg", "2020-01-01T00:00:00Z", Sha256OfFile(package));
    communication->ScriptDownloads({package});
    Install();
    EXPECT_FALSE(InstallerRan());
    EXPECT_TRUE(communication->Downloads().empty());
    const auto refused = Korvel::Testing::FindLogLines(root.LogFile(), "KONTREL installer verification failed");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");
    EXPECT_NE(refused[0].message.find(linked.string()), std::string::npos) << refused[0].message;
}

INSTANTIATE_TEST_SUITE_P(Folders, HelvioLinkedFolderTest, testing::Values("Downloads", "AgentKontrel"));

TEST_F(HelvioInstallTest, AnInstallerWithAnotherDigestIsDeletedAndNothingRuns) {
    Store(peer.BaseUrl() + "/kontrel");
    Publish("2.1", "Kontrel.pkg", "2020-01-01T00:00:00", Sha256OfText("something else"));
    communication->ScriptDownloads({package});
    Install();
    EXPECT_EQ(communication->Downloads().size(), 1u);
    EXPECT_FALSE(InstallerRan());
    EXPECT_FALSE(fs::exists(DownloadAgent::DownloadFolder() / "2.1" / "Kontrel.pkg"));
    const auto failed = Korvel::Testing::FindLogLines(root.LogFile(), "KONTREL installer verification failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, "ERR");
}

TEST_F(HelvioInstallTest, WithoutAPublishedDigestTheInstallerRunsAfterAWarning) {
    Store(peer.BaseUrl() + "/kontrel");
    Publish("2.1", "Kontrel.pkg", "2020-01-01T00:00:00", "");
    communication->ScriptDownloads({package});
    Install();
    ASSERT_EQ(communication->Downloads().size(), 1u);
    EXPECT_FALSE(communication->Downloads()[0].expectedSha256);
    EXPECT_TRUE(InstallerRan());
    const auto warned =
        Korvel::Testing::FindLogLines(root.LogFile(), "KONTREL installer not verified by digest: the server sent none");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, "WRN");
}

TEST_F(HelvioInstallTest, AVersionRecordThatNamesAnotherPlaceDownloadsAndRunsNothing) {
    Store(peer.BaseUrl() + "/kontrel");
    for (const auto& [version, file] :
         {std::pair{"../../x", "a.pkg"}, std::pair{"2.1", "a/b"}, std::pair{"..", "a.pkg"}}) {
        Publish(version, file, "2020-01-01T00:00:00", Sha256OfFile(package));
        Install();
    }
    EXPECT_TRUE(communication->Downloads().empty());
    EXPECT_FALSE(InstallerRan());
}

TEST_F(HelvioInstallTest, AnHttpDownloadUrlIsRefusedBeforeAnythingIsFetched) {
    Store("http://127.0.0.1:9/kontrel");
    Install();
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_TRUE(communication->Downloads().empty());
    EXPECT_EQ(Logged("KONTREL installer verification failed: the download URL is not https"), 1u);
}

TEST_F(HelvioInstallTest, ACachedInstallerIsReusedOnlyWithTheDigestAndWhenNewerThanThePublishedDate) {
    Store(peer.BaseUrl() + "/kontrel");
    std::error_code error;
    ASSERT_TRUE(Platform::CreateOwnerOnlyFolders(DownloadAgent::DownloadFolder() / "2.1", error));
    const auto cached = DownloadAgent::DownloadFolder() / "2.1" / "Kontrel.pkg";
    fs::copy_file(package, cached);
    Publish("2.1", "Kontrel.pkg", "2020-01-01T00:00:00", Sha256OfFile(package));
    Install();
    EXPECT_TRUE(communication->Downloads().empty());
    EXPECT_TRUE(InstallerRan());
    EXPECT_EQ(Logged("already downloaded, reusing"), 1u);
}

TEST_F(HelvioInstallTest, ACachedInstallerOlderThanThePublishedDateIsDownloadedAgain) {
    Store(peer.BaseUrl() + "/kontrel");
    std::error_code error;
    ASSERT_TRUE(Platform::CreateOwnerOnlyFolders(DownloadAgent::DownloadFolder() / "2.1", error));
    fs::copy_file(package, DownloadAgent::DownloadFolder() / "2.1" / "Kontrel.pkg");
    Publish("2.1", "Kontrel.pkg", "2999-01-01T00:00:00", Sha256OfFile(package));
    communication->ScriptDownloads({package});
    Install();
    EXPECT_EQ(communication->Downloads().size(), 1u);
}

TEST_F(HelvioInstallTest, WithTheApplicationPresentNothingIsDownloadedOrScheduled) {
    Store(peer.BaseUrl() + "/kontrel");
    fs::create_directories(root.Root() / "Applications" / "Kontrel Workstation.app");
    Install();
    EXPECT_TRUE(communication->Downloads().empty());
    EXPECT_TRUE(Requested().empty());
    EXPECT_TRUE(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).empty());
    EXPECT_EQ(Logged("KONTREL messaging wont be configured. Was Installer: 0 and MessagingConnected 1"), 1u);
}

}  // namespace

namespace {

using Korvel::Helvio::HelvioActions;

TEST(HelvioEnrollmentUrl, TheUrlIsCutAfterItsFirstPathSegmentWithoutQuery) {
    EXPECT_EQ(HelvioActions::BuildEnrollmentUrl("https://h/a/b?x=1"), "https://h/a");
    EXPECT_EQ(HelvioActions::BuildEnrollmentUrl("h/a/b"), "h/a");
    EXPECT_EQ(HelvioActions::BuildEnrollmentUrl("https://h:8443/a"), "https://h:8443/a");
    EXPECT_EQ(HelvioActions::BuildEnrollmentUrl("https://h#f"), "https://h");
}

class HelvioMessagingTest : public HelvioInstallTest {
protected:
    HelvioMessagingTest() {
        Korvel::Testing::WriteFile(apiRoot / "commands", "OK");
        actions = NewActions(localApi.Port());
        fs::create_directories(root.Root() / "Applications" / "Kontrel Workstation.app");
        Store(peer.BaseUrl() + "/kontrel/agent");
    }
    std::vector<nlohmann::json> Commands() {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : localApi.Requests())
            bodies.push_back(nlohmann::json::parse(request.value("body", "null")));
        return bodies;
    }

    fs::path apiRoot = Made(root.Root() / "api");
    Korvel::Testing::TestPeer localApi{
        {.tls = false, .certName = "server", .root = apiRoot, .log = root.Root() / "api.log"}};
};

TEST_F(HelvioMessagingTest, AnMqttEnrolmentIsHandedToTheAgentWithItsMetadataMaskedInTheLog) {
    Korvel::Testing::WriteFile(served / "enrollment",
                               R"({"type":1,"metaData":"{\"host\":\"b\",\"password\":\"s3cr3t\"}"})");
    ActionParameters none;
    (void)actions->OnUpdateKontrelAgent(none);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value("path", ""), "/kontrel/api/device/enrollment");
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["commandCode"], "SetMessagingConfiguration");
    EXPECT_EQ(commands[0]["content"]["Type"], "MQTT");
    EXPECT_EQ(commands[0]["content"]["Metadata"], R"({"host":"b","password":"s3cr3t"})");
    EXPECT_EQ(Logged("KONTREL messaging configuration was sent successfully"), 1u);
    EXPECT_EQ(Korvel::Testing::LogText(root).find("s3cr3t"), std::string::npos);
}

TEST_F(HelvioMessagingTest, AnEnrolmentBodyThatIsNotJsonEndsTheActionAndSendsNothing) {
    Korvel::Testing::WriteFile(served / "enrollment", "not json");
    ActionParameters none;
    EXPECT_ANY_THROW((void)actions->OnUpdateKontrelAgent(none));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).empty());
    // The lock went with the exception: the next run enrols again.
    Korvel::Testing::WriteFile(served / "enrollment",
                               R"({"type":0,"metaData":"{\"connectionString\":\"HostName=h;SharedAccessKey=k\"}"})");
    (void)actions->OnUpdateKontrelAgent(none);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0]["content"]["Type"], "IOT");
    EXPECT_EQ(Commands()[0]["content"]["Metadata"], R"({"connectionString":"HostName=h;SharedAccessKey=k"})");
    EXPECT_EQ(Korvel::Testing::LogText(root).find("SharedAccessKey=k"), std::string::npos);
}

TEST_F(HelvioMessagingTest, ClearingSendsTwoEmptyCommandsOnlyToAListenerOwnedByRoot) {
    ActionParameters none;
    (void)actions->OnClearKontrelSettings(none);
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0],
              (nlohmann::json{{"commandCode", "SetMessagingConfiguration"}, {"content", nlohmann::json::object()}}));
    EXPECT_EQ(commands[1]["commandCode"], "DeleteMessagingConfiguration");

    tools->listenerOwner = 501;
    (void)actions->OnClearKontrelSettings(none);
    EXPECT_EQ(Commands().size(), 2u);
    EXPECT_EQ(Logged("is not owned by root"), 2u);
}

}  // namespace

namespace {

using namespace Korvel::Common;
using Korvel::Helvio::HelvioActions;
namespace fs = std::filesystem;

std::string Mqtt() { return R"({"type":1,"metaData":"{\"host\":\"b\",\"password\":\"s3cr3t\"}"})"; }

// The enrolment of the download server's peer and the local API of the workstation stand-in, whose
// answers each test scripts; the communication node in use is set per test.
class HelvioLocalApiTest : public HelvioInstallTest {
protected:
    void Start(const nlohmann::json& script) {
        api = std::make_unique<Korvel::Testing::WorkstationApi>(root.Root() / "workstation", script);
        actions = NewActions(api->Port());
        fs::create_directories(root.Root() / "Applications" / "Kontrel Workstation.app");
        Store(peer.BaseUrl() + "/kontrel/agent");
        Korvel::Testing::WriteFile(served / "enrollment", Mqtt());
    }
    ~HelvioLocalApiTest() override { CommunicationLoader::GetInstance()->SetServerAddress(""); }
    static void OnNode(const std::string& url) { CommunicationLoader::GetInstance()->SetServerAddress(url); }
    std::size_t Enrolments() const {
        std::size_t count = 0;
        for (const auto& request : peer.Requests())
            if (request.value("path", "").ends_with("/api/device/enrollment")) ++count;
        return count;
    }
    static nlohmann::json Answers(int failures, unsigned status, const std::string& body) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < failures; ++i) list.push_back({{"status", 500}, {"body", "not now"}});
        list.push_back({{"status", status}, {"body", body}});
        return list;
    }

    std::unique_ptr<Korvel::Testing::WorkstationApi> api;
};

TEST_F(HelvioLocalApiTest, AConserverNodeRetriesAfterTenToFortyMinutesThenGivesUpAndKeepsTheEnrolment) {
    Start({{"SetMessagingConfiguration", Answers(5, 204, "")}});
    OnNode("https://127.0.0.1:9/CONSERVER/api");
    ActionParameters parameters;
    // A delay of another kind counts as absent: the chain starts at 10 minutes.
    parameters.Set<wxString>(HelvioActions::MESSAGING_RETRY_PARAMETER, wxString("30"));
    for (const std::int32_t minutes : {10, 20, 30, 40}) {
        (void)actions->OnUpdateKontrelAgent(parameters);
        const auto retries = AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION);
        ASSERT_EQ(retries.size(), static_cast<std::size_t>(minutes / 10));
        EXPECT_EQ(retries.back().GetNextExecution(), std::chrono::time_point_cast<std::chrono::microseconds>(
                                                         root.clock->Now() + std::chrono::minutes(minutes)));
        parameters = retries.back().GetParameters();
        EXPECT_EQ(parameters.Get<std::int32_t>(HelvioActions::MESSAGING_RETRY_PARAMETER), minutes);
    }
    (void)actions->OnUpdateKontrelAgent(parameters);
    EXPECT_EQ(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).size(), 4u);
    EXPECT_EQ(Logged("There is not possible to get information about remoteMesaging, the next try will scheduled"), 1u);
    // Each failed delivery kept the enrolment's answer: one enrolment, five deliveries of it.
    EXPECT_EQ(Enrolments(), 1u);
    ASSERT_EQ(api->Count("SetMessagingConfiguration"), 5u);
    for (const auto& body : api->Bodies())
        EXPECT_EQ(body["content"]["Metadata"], R"({"host":"b","password":"s3cr3t"})");

    // A new chain: the kept answer goes out and is dropped once taken, so the next run enrols again.
    ActionParameters fresh;
    (void)actions->OnUpdateKontrelAgent(fresh);
    EXPECT_EQ(Logged("KONTREL messaging configuration was sent successfully"), 1u);
    EXPECT_EQ(Enrolments(), 1u);
    (void)actions->OnUpdateKontrelAgent(fresh);
    EXPECT_EQ(Enrolments(), 2u);
    EXPECT_EQ(api->Count("SetMessagingConfiguration"), 7u);
    EXPECT_EQ(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).size(), 4u);
}

TEST_F(HelvioLocalApiTest, AnEnrolmentAnsweredMessagingNotConfiguredClearsTheAgentAndSchedulesNoRetry) {
    Start(nlohmann::json::object());
    // The enrolment address keeps the URL's first segment, which makes the download server answer 404.
    Store(peer.BaseUrl() + "/status=404/kontrel/agent");
    OnNode("https://127.0.0.1:9/CONSERVER/api");
    ActionParameters parameters;
    (void)actions->OnUpdateKontrelAgent(parameters);
    EXPECT_EQ(Enrolments(), 1u);
    EXPECT_EQ(Logged("Messaging is not configured. Starting KONTREL websocket client"), 1u);
    EXPECT_EQ(api->Count("SetMessagingConfiguration"), 1u);
    EXPECT_EQ(api->Count("DeleteMessagingConfiguration"), 1u);
    EXPECT_TRUE(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).empty());
    EXPECT_FALSE(parameters.Exist(HelvioActions::MESSAGING_RETRY_PARAMETER));
}

TEST_F(HelvioLocalApiTest, AnotherNodeSchedulesNoRetryButKeepsTheUndeliveredEnrolment) {
    Start({{"SetMessagingConfiguration", Answers(1, 200, "")}});
    OnNode("https://127.0.0.1:9/node2");
    ActionParameters parameters;
    (void)actions->OnUpdateKontrelAgent(parameters);
    EXPECT_TRUE(AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION).empty());
    EXPECT_TRUE(Requested().empty());
    EXPECT_EQ(
        Logged("KONTREL messaging retry skipped because current node is not conserver: https://127.0.0.1:9/node2"), 1u);
    EXPECT_FALSE(parameters.Exist(HelvioActions::MESSAGING_RETRY_PARAMETER));
    (void)actions->OnUpdateKontrelAgent(parameters);
    EXPECT_EQ(Enrolments(), 1u);
    EXPECT_EQ(api->Count("SetMessagingConfiguration"), 2u);
    EXPECT_EQ(Logged("KONTREL messaging configuration was sent successfully"), 1u);
}

TEST_F(HelvioLocalApiTest, TheReloadWaitsForTheAgentToAnswerTheUnknownCommand) {
    // Booting: two answers that are not the unknown-command text, then that text in lower case with
    // a trailing blank.
    Start({{"Unknown",
            {{{"status", 503}, {"body", "starting"}},
             {{"status", 404}, {"body", "Invalid command"}},
             {{"status", 404}, {"body", "command_not_found "}}}}});
    ActionParameters none;
    (void)actions->OnRestartKontrelAgent(none);
    const auto bodies = api->Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    for (const auto& body : bodies) EXPECT_EQ(body.dump(), R"({"commandCode":"Unknown","content":null})");
    EXPECT_EQ(root.sleeper->Sleeps(),
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250), std::chrono::milliseconds(250)}));
    EXPECT_EQ(Logged("Unable to set new KONTREL agent port"), 0u);
    const auto messaging = AddedFor(HelvioActions::KONTREL_MESSAGING_ACTION);
    ASSERT_EQ(messaging.size(), 1u);
    EXPECT_EQ(messaging[0].GetNextExecution(),
              std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now() + std::chrono::minutes(2)));
}

}  // namespace
