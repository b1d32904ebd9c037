#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Util/FolderCompressor.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/Actions/Service/ServiceActions.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"
#include "CORE/CommunicationSystem/Service/Rest/AdministrationRest.h"
#include "Tests/CoreActions/LogCollectionFixture.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/ManagementServer.h"
#include "Tests/Support/PeerProcess.h"

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Common;
using Korvel::CORE::ServiceActions;
namespace lfs = std::filesystem;

TEST_F(LogCollectionTest, ALogsRequestReachesTheOutboxNamedAfterTheRequestAndItsSize) {
    WriteFile(root.ServiceDir("logs") / "older" / "Korvel.Agent.1.log", "an older log\n");
    KLOG_INF("a line of the current log");
    Collect(ServiceActions::SEND_AGENT_LOGS, "R1", "LogsRequest");

    const auto files = OutFiles();
    ASSERT_EQ(files.size(), 1u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(files[0], match, std::regex(R"(R1_(\d+)\.zipcore-(\d{10})\.zipcore)"))) << files[0];
    EXPECT_EQ(match[1].str(), std::to_string(lfs::file_size(root.ServiceDir("out") / files[0])));
    EXPECT_EQ(match[2].str(), std::to_string(NowSeconds()));
    EXPECT_EQ(communication->Uploads(), 1u);
    EXPECT_EQ(Results("R1"), (std::vector<std::string>{"7:", "2:"}));
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(ArchiveEntries(), (std::set<std::string>{"Korvel.Agent.log", "older/", "older/Korvel.Agent.1.log"}));
    EXPECT_EQ(Logged("File encrypted successfully."), 1u);
}

// The collected file goes up with the outbox as agent data, under its outbox name.
TEST_F(LogCollectionTest, TheCollectedArchiveGoesUpAsForwardedAgentData) {
    WriteFile(Diagnosis() / "HOST.jsontabulo", "{}");
    Collect(ServiceActions::SEND_AGENT_LOGS, "R1", "DiagnosisRequest");
    const auto files = OutFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto file = root.ServiceDir("out") / files[0];
    const auto bytes = ReadFile(file);

    ManagementServer::Options options;
    options.folder = root.Root() / "stand-in";
    options.scenario = nlohmann::json{
        {"routes", {{"POST /CommunicationNodeV2/uploadFilev2", nlohmann::json::array({{{"uploadCount", true}}})}}}};
    ManagementServer server(options);
    Korvel::CORE::CommunicationNodeRestClient client(server.Url("/conserver"), "acme");
    ASSERT_TRUE(client.OpenConnection());
    bool remove = false;
    EXPECT_TRUE(client.UploadFile(file, remove));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("parameters"),
              R"({"name":")" + files[0] + R"(","fileType":"agentdata","forwarded":"true"})" + "\n");
    EXPECT_EQ(requests[0].at("payloadLength"), bytes.size());
}

TEST_F(LogCollectionTest, EachKindCollectsItsFolderOrIsRefused) {
    struct Case {
        const char* name;
        unsigned code;
        std::string kind;
        std::function<void()> prepare;
        std::vector<std::string> results;
        std::set<std::string> entries;  // of the archive, when one is sent
        bool exact = true;              // false: the archive holds these among others
    } const cases[] = {
        {"the workstation agent is not installed",
         ServiceActions::SEND_KONTREL_LOGS,
         "LogsRequest",
         [] {},
         {"7:", "8:Failed to compress folder"},
         {}},
        {"the diagnosis folder",
         ServiceActions::SEND_AGENT_LOGS,
         "DiagnosisRequest",
         [this] { WriteFile(Diagnosis() / "HOST.jsontabulo-1709647629.jsontabulo", "{}"); },
         {"7:", "2:"},
         {"HOST.jsontabulo-1709647629.jsontabulo"}},
        {"the data folder (with the service database)",
         ServiceActions::SEND_AGENT_LOGS,
         "DataBaseLocalRequest",
         [this] { WriteFile(root.ServiceDir("data") / "guid.bin", "GUID-1"); },
         {"7:", "2:"},
         {"guid.bin", factory.v2.path.filename().string()},
         false},
        {"the workstation agent's logs",
         ServiceActions::SEND_KONTREL_LOGS,
         "LogsRequest",
         [this] { WriteFile(Workstation() / "Logs" / "workstation.log", "w"); },
         {"7:", "2:"},
         {"workstation.log"}},
        {"the workstation agent's data",
         ServiceActions::SEND_KONTREL_LOGS,
         "DataBaseLocalRequest",
         [this] { WriteFile(Workstation() / "Data" / "settings.db", "d"); },
         {"7:", "2:"},
         {"settings.db"}},
        {"no diagnosis of the workstation agent",
         ServiceActions::SEND_KONTREL_LOGS,
         "DiagnosisRequest",
         [] {},
         {"8:Invalid action parameter value"},
         {}},
        {"an unknown kind",
         ServiceActions::SEND_AGENT_LOGS,
         "InventoryRequest",
         [] {},
         {"8:Invalid action parameter value"},
         {}},
    };
    for (const auto& c : cases) {
        ClearOutbox();
        c.prepare();
        Collect(c.code, "R7", c.kind);
        EXPECT_EQ(Results("R7"), c.results) << c.name;
        EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << c.name;
        if (c.entries.empty()) {
            EXPECT_EQ(OutFiles(), std::vector<std::string>{}) << c.name;
        } else if (c.exact) {
            EXPECT_EQ(ArchiveEntries(), c.entries) << c.name;
        } else {
            const auto entries = ArchiveEntries();
            for (const auto& entry : c.entries) EXPECT_EQ(entries.count(entry), 1u) << c.name << ": " << entry;
        }
    }
    EXPECT_EQ(Logged("The action parameter has an invalid value: InventoryRequest"), 1u);
    EXPECT_EQ(Logged("The action parameter has an invalid value: DiagnosisRequest"), 1u);
    EXPECT_EQ(Logged("Failed folder compressor"), 1u);
    EXPECT_EQ(Logged("Failed to compress and send folder"), 1u);
}

TEST_F(LogCollectionTest, AMissingParameterIsReportedAndNothingIsCollected) {
    struct Case {
        unsigned code;
        std::optional<std::string> requestId;
        std::optional<std::string> kind;
        std::string result;
        std::string line;
    } const cases[] = {
        {ServiceActions::SEND_AGENT_LOGS, std::nullopt, "LogsRequest", "8:RequestId parameter is required",
         "The requestId parameter is necessary for execute this action"},
        {ServiceActions::SEND_KONTREL_LOGS, std::nullopt, "LogsRequest", "8:RequestId parameter is required",
         "The requestId parameter is necesary for execute this action"},
        {ServiceActions::SEND_AGENT_LOGS, "R2", std::nullopt, "8:Action parameter is required",
         "The action parameter is necessary for execute this action"},
        {ServiceActions::SEND_KONTREL_LOGS, "R2", std::nullopt, "8:Action parameter is required",
         "The action parameter is necesary for execute this action"},
    };
    for (const auto& c : cases) {
        ClearOutbox();
        const auto before = Logged(c.line);
        Collect(c.code, c.requestId, c.kind);
        EXPECT_EQ(Results(c.requestId.value_or("")), std::vector<std::string>{c.result}) << c.line;
        EXPECT_EQ(Logged(c.line), before + 1) << c.line;
    }
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(OutFiles(), std::vector<std::string>{});
}

TEST_F(LogCollectionTest, OnlyAPlainFileNameIsAcceptedAsRequestId) {
    WriteFile(Diagnosis() / "HOST.jsontabulo", "{}");
    struct Case {
        std::string requestId;
        bool accepted;
    } const cases[] = {
        {"../x", false},
        {"a/b", false},
        {"", false},
        {std::string(200, 'r'), false},
        {std::string(129, 'r'), false},
        {".", false},
        {"..", false},
        {"a b", false},
        {"a\\b", false},
        {"r\xc3\xa9", false},
        {"R1;rm", false},
        {"R1", true},
        {"a.b-c_D9", true},
        {std::string(128, 'r'), true},
        {"...", true},
    };
    for (const auto& c : cases) {
        ClearOutbox();
        const auto before = FolderTree(root.Root());
        Collect(ServiceActions::SEND_AGENT_LOGS, c.requestId, "DiagnosisRequest");
        if (c.accepted) {
            EXPECT_EQ(Results(c.requestId), (std::vector<std::string>{"7:", "2:"})) << c.requestId;
            ASSERT_EQ(OutFiles().size(), 1u) << c.requestId;
            EXPECT_EQ(OutFiles()[0].rfind(c.requestId + "_", 0), 0u) << c.requestId;
        } else {
            EXPECT_EQ(Results(c.requestId), std::vector<std::string>{"8:Invalid RequestId"}) << c.requestId;
            EXPECT_EQ(FolderTree(root.Root()), before) << c.requestId;  // no file anywhere
        }
    }
}

TEST_F(LogCollectionTest, AnArchiveOverTheLimitIsDroppedAndOneOfExactlyTheLimitIsSent) {
    std::string content;
    for (int i = 0; i < 5000; ++i) content += std::to_string(i * 7919 % 10007) + ",";
    WriteFile(Diagnosis() / "HOST.jsontabulo", content);
    const auto probe = root.Root() / "probe.zip";
    ASSERT_TRUE(FolderCompressor::CompressFolder(Diagnosis().string(), probe.string()));
    const auto size = lfs::file_size(probe);

    service->SetArchiveSizeLimit(size - 1);
    Collect(ServiceActions::SEND_AGENT_LOGS, "R3", "DiagnosisRequest");
    const std::string line = "Compressed file size (" + std::to_string(size) + " bytes) exceeds the 150 MB limit";
    EXPECT_EQ(Results("R3"), (std::vector<std::string>{"7:", "8:" + line}));
    EXPECT_EQ(LevelsOf(line), std::vector<std::string>{"ERR"});
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(OutFiles(), std::vector<std::string>{});
    EXPECT_EQ(communication->Uploads(), 0u);

    ClearOutbox();
    service->SetArchiveSizeLimit(size);
    Collect(ServiceActions::SEND_AGENT_LOGS, "R3", "DiagnosisRequest");
    EXPECT_EQ(Results("R3"), (std::vector<std::string>{"7:", "2:"}));
    EXPECT_EQ(ArchiveEntries(), std::set<std::string>{"HOST.jsontabulo"});
}

TEST_F(LogCollectionTest, ALinkToAnOutsideFileStaysOutOfTheArchive) {
    WriteFile(root.Root() / "outside" / "secret.txt", "outside-secret");
    WriteFile(Diagnosis() / "HOST.jsontabulo", "{}");
    lfs::create_symlink(root.Root() / "outside" / "secret.txt", Diagnosis() / "link.txt");
    lfs::create_directory_symlink(root.Root() / "outside", Diagnosis() / "linked-folder");
    Collect(ServiceActions::SEND_AGENT_LOGS, "R4", "DiagnosisRequest");
    EXPECT_EQ(ArchiveEntries(), std::set<std::string>{"HOST.jsontabulo"});
    EXPECT_EQ(ArchiveText().find("outside-secret"), std::string::npos);
}

TEST_F(LogCollectionTest, AFailedMoveIntoTheOutboxIsReportedAndNothingIsUploaded) {
    WriteFile(Diagnosis() / "HOST.jsontabulo", "{}");
    lfs::remove_all(root.ServiceDir("out"));
    WriteFile(root.ServiceDir("out"), "a file where the out folder belongs");
    Collect(ServiceActions::SEND_AGENT_LOGS, "R5", "DiagnosisRequest");
    EXPECT_EQ(Results("R5"), (std::vector<std::string>{"7:", "8:Failed to move file to outbox"}));
    EXPECT_EQ(communication->Uploads(), 0u);
    EXPECT_EQ(Logged("Failed to compress and send folder"), 1u);
}

TEST_F(LogCollectionTest, OldDiagnosisAndMeteringCopiesAreRemovedByTheirOwnAges) {
    const auto now = std::chrono::system_clock::to_time_t(root.clock->Now());
    const auto place = [&](const lfs::path& file, int days) {
        WriteFile(file, "x");
        boost::filesystem::last_write_time(file.string(), now - days * 24 * 3600);
    };
    const auto metering = root.ServiceDir("temp") / "MeterixInventories";
    place(Diagnosis() / "sixteen-days.jsontabulo", 16);
    place(Diagnosis() / "fourteen-days.jsontabulo", 14);
    place(Diagnosis() / "kept-folder" / "old.jsontabulo", 40);
    place(metering / "twenty-days.jsonmeterix", 20);
    place(metering / "thirty-one-days.jsonmeterix", 31);
    Run(ServiceActions::DELETE_OLD_INVENTORIES);
    EXPECT_EQ(FolderTree(Diagnosis()),
              (std::set<std::string>{"fourteen-days.jsontabulo", "kept-folder", "kept-folder/old.jsontabulo"}));
    EXPECT_EQ(FolderTree(metering), std::set<std::string>{"twenty-days.jsonmeterix"});
    EXPECT_EQ(LevelsOf("Removing old inventories"), std::vector<std::string>{"INF"});
}

// The secrets the agent handles reach the log only masked, so the collected logs hold none of
// them: a task parameter posted to "/task", a profile's proxy password and a messaging connection
// string, each written through the code that logs it.
class CollectedLogSecretsTest : public LogCollectionTest {
protected:
    void SetUp() override {
        WriteFile(
            root.Bin() / "agent.config",
            R"(<?xml version="1.0" encoding="utf-8"?><Configuration><communication port="8080" registerPeriod="7">)"
            "<serverAddress><url>https://127.0.0.1:9/node/CommunicationNodeV2</url></serverAddress>"
            R"(</communication><profile id="7"/></Configuration>)");
        manager = std::make_shared<Korvel::CORE::ConfigurationManager>(factory.database, std::nullopt);
        Build();  // the service's four groups
        UseValidator(std::make_unique<PluginShelf>(), {});
    }
};

TEST_F(CollectedLogSecretsTest, TheCollectedLogsHoldNoSecret) {
    // A "/task" with a password parameter, over TLS on loopback.
    Korvel::CORE::AdministrationRest rest(0, actionSystem, validator, module, identification);
    rest.Start();
    const std::string task = R"({"id":5,"data":{"actionCode":504,"applicationCode":0,"parameters":{"Password":")" +
                             Base64Encode(std::string("rest-secret-1")) + R"("},"schedule":{"delay":0}}})";
    WriteFile(root.Root() / "task.json", task);
    std::string answer;
    RunProgram({"/usr/bin/curl", "-s", "--noproxy", "*", "--cacert", (root.Bin() / "cert.pem").string(), "-X", "POST",
                "-H", "Authorization: Bearer GUID-1", "--data-binary", "@" + (root.Root() / "task.json").string(),
                "https://127.0.0.1:" + std::to_string(rest.Port()) + "/task"},
               &answer);
    EXPECT_NE(answer.find(R"("taskStatus":"2")"), std::string::npos) << answer;
    rest.Stop();

    // A profile with a proxy password, downloaded and applied.
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer});
    communication->ScriptConfigurationTexts(
        {R"({"profile":7,"communication":{"port":8080,"serverAddress":["https://127.0.0.1:9/node/CommunicationNodeV2"]},)"
         R"("helvio":{"proxyPassword":"profile-secret-2","proxyUser":"u"},"tabulo":{}})"});
    Run(ServiceActions::UPDATE_CONFIGURATION);

    // The messaging check's line with an IoT Hub connection string.
    const std::string key = "c2VjcmV0LWtleS0z";
    KLOG_INF(R"(Remote messaging information: {"connectionString":"HostName=hub.example;DeviceId=d1;SharedAccessKey=)" +
             key + R"("})");

    Collect(ServiceActions::SEND_AGENT_LOGS, "R6", "LogsRequest");
    const std::string logs = ArchiveText();
    for (const std::string secret : {"rest-secret-1", "profile-secret-2", key.c_str()})
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    // Each secret's line is there, masked.
    EXPECT_NE(logs.find("parameterName = Password paramerterValue = ??????"), std::string::npos);
    EXPECT_NE(logs.find(R"("proxyPassword":"****")"), std::string::npos);
    EXPECT_NE(logs.find("DeviceId=d1;SharedAccessKey=****"), std::string::npos);
}

}  // namespace
