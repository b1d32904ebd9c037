#include "Base/Common/Communication/EnrollmentManager.h"
#include "Base/Common/IO/HTTP/ApiClient.h"
#include "Base/Common/IO/KontrelConfigurationInfo.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <string>
#include <thread>
#include <vector>

using Korvel::Common::EnrollmentManager;
using Korvel::Common::StringToNumber;
using Korvel::Common::TimedMutexInfoStorage;
using Korvel::Common::IO::KontrelConfigurationInfo;
using Korvel::Common::IO::HTTP::ApiClient;
using Korvel::Common::IO::HTTP::ApiResponse;
using Korvel::Testing::CountLog;
using Korvel::Testing::LogAtLevel;
using Korvel::Testing::TestPeer;
using Korvel::Testing::TestRoot;
using nlohmann::json;

namespace {

unsigned short PortWithNothingListening() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class ApiClientTest : public ::testing::Test {
protected:
    void SetUp() override { LogAtLevel("7"); }
    TestPeer Peer(bool tls = true) {
        return TestPeer({.tls = tls, .certName = "server", .root = {}, .log = root.Root() / "requests.jsonl"});
    }
    TestRoot root;
};

TEST_F(ApiClientTest, NothingListeningGivesNoResponseAndOneError) {
    const ApiClient client("127.0.0.1", PortWithNothingListening(), false);
    EXPECT_FALSE(client.Get("/x").has_value());
    EXPECT_EQ(CountLog(root, "Boost system error: "), 1u);
}

TEST_F(ApiClientTest, EachVerbSendsItsBodyAsCompactJson) {
    auto peer = Peer();
    const ApiClient client("127.0.0.1", peer.Port(), true);
    const json body = json::parse(R"({ "b" : [1, 2], "a": 1 })");
    ASSERT_TRUE(client.Get("/get?q=1").has_value());
    ASSERT_TRUE(client.Post("/post", body).has_value());
    ASSERT_TRUE(client.Put("/put", json{{"a", 1}}).has_value());
    ASSERT_TRUE(client.Delete("/delete").has_value());
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const struct {
        std::string method, path, body;
    } expected[] = {{"GET", "/get?q=1", ""},
                    {"POST", "/post", R"({"a":1,"b":[1,2]})"},
                    {"PUT", "/put", R"({"a":1})"},
                    {"DELETE", "/delete", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].method);
        EXPECT_EQ(requests[i]["method"], expected[i].method);
        EXPECT_EQ(requests[i]["path"], expected[i].path);
        EXPECT_EQ(requests[i]["body"], expected[i].body);
        EXPECT_EQ(TestPeer::Header(requests[i], "Content-Type"), "application/json");
    }
}

TEST_F(ApiClientTest, ErrorStatusesComeBackAsResponses) {
    auto peer = Peer(false);
    const ApiClient client("127.0.0.1", peer.Port(), false);
    const auto response = client.Get("/status=500/body=broken");
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 500u);
    EXPECT_EQ(response->body, "broken");
    EXPECT_EQ(CountLog(root, "Boost system error"), 0u);
}

TEST_F(ApiClientTest, InvalidUtf8ThrowsBeforeAnythingIsSent) {
    auto peer = Peer(false);
    const ApiClient client("127.0.0.1", peer.Port(), false);
    EXPECT_THROW(client.Post("/x", json{{"a", "\xff"}}), json::type_error);
    EXPECT_TRUE(peer.Requests().empty());
}

TEST(KontrelConfigurationInfoTest, ContentsCompareAsJsonValues) {
    const auto one =
        KontrelConfigurationInfo::Deserialize(json::parse(R"({"commandCode":"X","content":{"a":1,"b":[2]}})"));
    const auto two =
        KontrelConfigurationInfo::Deserialize(json::parse(R"({"content":{"b":[2],"a":1},"commandCode":"X"})"));
    EXPECT_TRUE(one == two);
    auto three = two;
    three.content["a"] = 2;
    EXPECT_TRUE(one != three);
    EXPECT_EQ(one.ConvertToJson(), json::parse(R"({"commandCode":"X","content":{"a":1,"b":[2]}})"));

    const struct {
        std::string text;
        bool empty;
    } cases[] = {{"{}", true},
                 {R"({"content":[]})", true},
                 {R"({"content":{}})", true},
                 {R"({"commandCode":"X"})", false},
                 {R"({"content":0})", false}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(KontrelConfigurationInfo::Deserialize(json::parse(item.text)).IsEmpty(), item.empty);
    }
    EXPECT_THROW(KontrelConfigurationInfo::Deserialize(json{{"commandCode", 1}}), json::type_error);
}

class EnrollmentTest : public ApiClientTest {};

TEST_F(EnrollmentTest, PostsTheEnrollmentUnderTheUrlPathWithTheVersionOnlyForTheCore) {
    auto peer = Peer();
    const struct {
        std::string path, sufix, target, version;
    } cases[] = {
        {"/Conserver/", "Dexmon", "/Conserver/api/device/enrollment", GetAgentVersion()},
        {"/Conserver", "Kontrel", "/Conserver/api/device/enrollment", ""},
        {"", "dexmon", "/api/device/enrollment", ""},
    };
    const EnrollmentManager manager(std::make_shared<Korvel::Common::TimedMutexInfo>(std::chrono::milliseconds(0)));
    for (const auto& item : cases) {
        SCOPED_TRACE(item.sufix);
        const auto response = manager.Enroll(peer.BaseUrl() + item.path, "G", item.sufix);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200u);
        const auto request = peer.Requests().back();
        EXPECT_EQ(request["method"], "POST");
        EXPECT_EQ(request["path"], item.target);
        EXPECT_EQ(request["body"],
                  R"({"guid":"G","sufix":")" + item.sufix + R"(","version":")" + item.version + R"("})");
        EXPECT_EQ(TestPeer::Header(request, "Content-Type"), "application/json");
    }
}

TEST_F(EnrollmentTest, TheDefaultPortOfTheSchemeIsUsedAndNamedInTheLog) {
    const EnrollmentManager manager(std::make_shared<Korvel::Common::TimedMutexInfo>(std::chrono::milliseconds(0)));
    manager.Enroll("https://127.0.0.1/x", "G", "Dexmon");
    EXPECT_EQ(CountLog(root, "Attempting to make a POST request to 127.0.0.1:443/x/api/device/enrollment"), 1u);
}

TEST_F(EnrollmentTest, APortOverSixteenBitsThrowsBeforeAnyRequest) {
    const EnrollmentManager manager;
    EXPECT_THROW(manager.Enroll("https://127.0.0.1:70000/x", "G", "Dexmon"), std::out_of_range);
    EXPECT_EQ(CountLog(root, "Waiting for HTTP mutex"), 0u);
    EXPECT_EQ(StringToNumber<unsigned short>("8443"), 8443);
    EXPECT_THROW(StringToNumber<unsigned short>("-1"), std::out_of_range);
    EXPECT_THROW(StringToNumber<unsigned short>("12ab"), std::out_of_range);
}

TEST_F(EnrollmentTest, TwoEnrolmentsFromTwoThreadsArePacedByTheProcessLock) {
    auto peer = Peer();
    {
        // Another test of this process may have left the lock's next start on another clock.
        auto pacing = TimedMutexInfoStorage::GetHttpMutex();
        std::lock_guard lock(pacing->mutex);
        pacing->nextAllowedStart = root.clock->SteadyNow();
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(
            [&] { EXPECT_TRUE(EnrollmentManager().Enroll(peer.BaseUrl(), "G", "Dexmon").has_value()); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(CountLog(root, "Waiting for HTTP mutex (Enroll)"), 2u);
    EXPECT_EQ(CountLog(root, "HTTP mutex acquired (Enroll)"), 2u);
    EXPECT_EQ(root.sleeper->Sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(15000)}));
}

TEST(EnrollmentTable, RefusalAnswersTellWhetherMessagingIsNotConfigured) {
    const struct {
        unsigned status;
        std::string body;
        bool result;
        std::string line;
    } cases[] = {
        {400, "{}", true, "Messaging might be misconfigured. Next retry will be in 6 hours."},
        {400, "null", true, "Messaging might be misconfigured."},
        {400, "[1]", true, "Messaging might be misconfigured."},
        {400, R"({"other":1})", true, "Messaging might be misconfigured."},
        {400, R"({"message":"SOMETHING_ELSE"})", false, "Messaging might be misconfigured."},
        {400, R"({"message":5})", false, "Messaging might be misconfigured."},
        {400, R"({"message":"DEVICEMESSAGE_MISSING_CONFIGURATION"})", true, "Messaging might be misconfigured."},
        {400, R"({"message":"devicemessage_missing_configuration"})", false, "Messaging might be misconfigured."},
        {400, "", false, "Error parsing JSON: "},
        {400, "{bad", false, "Error parsing JSON: "},
        {409, "DeviceMessageConfiguration_NotFound\n", true,
         "Messaging is not configured. Next retry will be in 6 hours."},
        {409, R"({"message":" devicemessageconfiguration_notfound "})", true, "Messaging is not configured."},
        {409, R"("DeviceMessageConfiguration_NotFound")", true, "Messaging is not configured."},
        {409, R"({"message":""})", false, ""},
        {409, "{bad", false, ""},
        {409, "", false, ""},
        {404, "anything", true, "No device found in the system. Next retry will be in 6 hours."},
        {500, "DeviceMessageConfiguration_NotFound", false, ""},
        {200, "{}", false, ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::to_string(item.status) + " " + item.body);
        TestRoot caseRoot;
        LogAtLevel("7");
        ApiResponse response;
        response.status = item.status;
        response.body = item.body;
        EXPECT_EQ(EnrollmentManager::CheckIfMessagingIsNotConfigured(response), item.result);
        const auto lines = Korvel::Testing::ReadLogLines(caseRoot.LogFile());
        if (item.line.empty()) {
            EXPECT_TRUE(lines.empty() || CountLog(caseRoot, "Next retry") + CountLog(caseRoot, "Error parsing") == 0);
        } else {
            EXPECT_EQ(CountLog(caseRoot, item.line), 1u);
        }
        if (item.line.rfind("Error parsing", 0) == 0) {
            EXPECT_EQ(CountLog(caseRoot, "Next retry"), 0u);
        }
    }
}

}  // namespace
