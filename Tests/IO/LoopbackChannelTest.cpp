#include "Base/Common/Configurations/HelvioChannelCertificate.h"
#include "Base/Common/Configurations/HelvioChannelKey.h"
#include "Base/Common/Configurations/HelvioConfigurationClient.h"
#include "Base/Common/Configurations/HelvioConfigurationServer.h"
#include "Base/Common/IO/HTTP/HttpServerController.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <sys/stat.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::HelvioConfigurationInfo;
using Korvel::Common::ModuleDependencies;
using Korvel::Common::Configurations::ConfigurationMessage;
using Korvel::Common::Configurations::ConfigurationResponse;
using Korvel::Common::Configurations::GatewayExchangeSession;
using Korvel::Common::Configurations::HelvioChannelCertificate;
using Korvel::Common::Configurations::HelvioChannelKey;
using Korvel::Common::Configurations::HelvioConfigurationClient;
using Korvel::Common::Configurations::HelvioConfigurationServer;
using Korvel::Common::IO::HTTP::HttpServerController;
using Korvel::Testing::CountLog;
using Korvel::Testing::LogAtLevel;
using Korvel::Testing::RunProgram;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WaitFor;
namespace pt = boost::property_tree;

namespace {

// Test-only value of the channel key (33 printable characters).
const std::string kChannelKey = std::string("test-channel-key-") + std::string(16, 'k');

pt::ptree Tree(const std::string& json) {
    std::istringstream in(json);
    pt::ptree tree;
    pt::read_json(in, tree);
    return tree;
}

const char* kSection =
    R"({"showIcon":"true","proxyIPAddress":"10.0.0.1","proxyPort":"8080","proxyPassword":"pw","portKontrel":"5000"})";

// Listening sockets of the test's own on loopback ports of the channel's range.
struct HeldPorts {
    explicit HeldPorts(std::uint16_t first, std::uint16_t last) {
        for (std::uint32_t port = first; port <= last; ++port) {
            auto acceptor = std::make_unique<boost::asio::ip::tcp::acceptor>(io);
            const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                          static_cast<std::uint16_t>(port));
            acceptor->open(endpoint.protocol());
            acceptor->set_option(boost::asio::socket_base::reuse_address(true));  // past TIME_WAIT of earlier tests
            acceptor->bind(endpoint);
            acceptor->listen();
            acceptors.push_back(std::move(acceptor));
        }
    }
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::acceptor>> acceptors;
};

class LoopbackChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogAtLevel("7");
        WriteKey(kChannelKey, 0600);
    }
    void TearDown() override { unsetenv(HelvioChannelKey::PATH_SETTING); }

    void WriteKey(const std::string& value, mode_t mode) {
        const auto file = root.Root() / "helvio-channel.key";
        std::filesystem::remove(file);
        std::ofstream(file) << value;
        ::chmod(file.c_str(), mode);
        setenv(HelvioChannelKey::PATH_SETTING, file.c_str(), 1);
    }

    // POSTs a body with curl, pinning the channel server's certificate; gives status and body.
    std::pair<int, std::string> Curl(std::uint32_t port, const std::string& body,
                                     const std::vector<std::string>& headers) {
        const auto certificate = HelvioChannelCertificate::Files(static_cast<std::uint16_t>(port)).certificate;
        std::vector<std::string> argv = {"/usr/bin/curl",
                                         "-s",
                                         "--noproxy",
                                         "*",
                                         "--cacert",
                                         certificate.string(),
                                         "-o",
                                         (root.Root() / "body").string(),
                                         "-w",
                                         "%{http_code}",
                                         "-X",
                                         "POST",
                                         "--data-binary",
                                         body};
        for (const auto& header : headers) argv.insert(argv.end(), {"-H", header});
        argv.push_back("https://127.0.0.1:" + std::to_string(port) + "/configuration");
        std::string output;
        RunProgram(argv, &output);
        std::ifstream in(root.Root() / "body");
        std::stringstream text;
        text << in.rdbuf();
        return {std::atoi(output.c_str()), text.str()};
    }

    std::string Jq(const std::string& json) {
        const auto file = root.Root() / "jq-input";
        std::ofstream(file) << json;
        std::string output;
        RunProgram({"/usr/bin/jq", "-c", ".", file.string()}, &output);
        while (!output.empty() && output.back() == '\n') output.pop_back();
        return output;
    }

    TestRoot root;
};

TEST_F(LoopbackChannelTest, ServerTakesTheFirstFreePortOfItsRange) {
    HeldPorts held(9531, 9532);
    HelvioConfigurationServer server;
    EXPECT_EQ(server.GetHTTPPort(), 9533u);
    EXPECT_EQ(CountLog(root, "Error creating server "), 2u);
    EXPECT_EQ(CountLog(root, "HELVIO Configuration server started with port 9533"), 1u);
    EXPECT_EQ(root.sleeper->Sleeps(), (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(10))));
}

TEST_F(LoopbackChannelTest, NoFreePortLeavesNoServer) {
    HeldPorts held(HelvioConfigurationServer::FIRST_PORT, HelvioConfigurationServer::LAST_PORT);
    HelvioConfigurationServer server;
    EXPECT_EQ(server.GetHTTPPort(), 0u);
    EXPECT_EQ(CountLog(root, "Error creating server "), 50u);
    EXPECT_EQ(CountLog(root, "Unable to start HELVIO Configuration server"), 1u);
    server.RegisterCallback(3101, [](const ConfigurationMessage&) {});
}

TEST_F(LoopbackChannelTest, AnUpdateWithTheKeyIsStoredAndAnswered) {
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    std::atomic<int> calls{0};  // written on a server thread
    server.RegisterCallback(3101, [&](const ConfigurationMessage&) { ++calls; });
    const std::string body = std::string(R"({"id":5,"code":3101,"parameters":)") + kSection + "}";
    const auto [status, answer] = Curl(server.GetHTTPPort(), body, {"Authorization: " + kChannelKey});
    EXPECT_EQ(status, 200);
    EXPECT_NE(answer.find("\n"), std::string::npos);  // the pretty property-tree form
    EXPECT_EQ(Jq(answer), R"({"id":"5","code":"3101","status":"true"})");
    ASSERT_NE(server.GetHelvioConfigurationInfo(), nullptr);
    EXPECT_EQ(*server.GetHelvioConfigurationInfo(), HelvioConfigurationInfo(Tree(kSection)));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(CountLog(root, "\"proxyPassword\":\"pw\""), 0u);
    EXPECT_EQ(CountLog(root, kChannelKey), 0u);
}

TEST_F(LoopbackChannelTest, RequestsWithoutTheRightKeyAreRefusedAndStoreNothing) {
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    std::atomic<int> calls{0};  // written on a server thread
    server.RegisterCallback(3101, [&](const ConfigurationMessage&) { ++calls; });
    std::string upper = kChannelKey;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string name;
        std::vector<std::string> headers;
    } cases[] = {
        {"no header", {}},
        {"other letter case", {"Authorization: " + upper}},
        {"prefix only", {"Authorization: " + kChannelKey.substr(0, 32)}},
        {"longer", {"Authorization: " + kChannelKey + "x"}},
        {"with a scheme word", {"Authorization: Bearer " + kChannelKey}},
    };
    const std::string body = std::string(R"({"id":5,"code":3101,"parameters":)") + kSection + "}";
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto [status, answer] = Curl(server.GetHTTPPort(), body, item.headers);
        EXPECT_EQ(status, 403);
        EXPECT_EQ(answer, "");
    }
    EXPECT_EQ(server.GetHelvioConfigurationInfo(), nullptr);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(LoopbackChannelTest, AnUnusableKeySettingRefusesEverything) {
    const struct {
        std::string name;
        std::string value;
        mode_t mode;
    } cases[] = {
        {"readable by others", kChannelKey, 0644},
        {"too short", kChannelKey.substr(1), 0600},
        {"not printable", kChannelKey.substr(1) + "\n", 0600},
    };
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        WriteKey(item.value, item.mode);
        EXPECT_FALSE(HelvioChannelKey::Load().has_value());
        const auto [status, answer] =
            Curl(server.GetHTTPPort(), R"({"id":5,"code":3101})", {"Authorization: " + kChannelKey});
        EXPECT_EQ(status, 403);
    }
}

TEST_F(LoopbackChannelTest, ABodyThatIsNotJsonIsAServerErrorAndStoresNothing) {
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    std::atomic<int> calls{0};  // written on a server thread
    server.RegisterCallback(3101, [&](const ConfigurationMessage&) { ++calls; });
    const auto [status, answer] = Curl(server.GetHTTPPort(), "{not json", {"Authorization: " + kChannelKey});
    EXPECT_EQ(status, 500);
    EXPECT_EQ(answer.rfind("Error: ", 0), 0u);
    EXPECT_EQ(server.GetHelvioConfigurationInfo(), nullptr);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(LoopbackChannelTest, MessagesAreAnsweredByTheirCode) {
    HeldPorts held(HelvioConfigurationServer::FIRST_PORT, HelvioConfigurationServer::LAST_PORT);
    HelvioConfigurationServer server;  // no port: OnMessageCallback alone
    std::vector<std::int64_t> called;
    server.RegisterCallback(7, [&](const ConfigurationMessage& message) { called.push_back(message.code); });
    server.RegisterCallback(3101, [&](const ConfigurationMessage& message) { called.push_back(message.code); });

    const auto stored = server.OnMessageCallback(
        ConfigurationMessage(std::string(R"({"id":"9","code":"3101","parameters":)") + kSection + "}"));
    EXPECT_EQ(stored.ToString(), R"({"id":"9","code":"3101","status":"true"})");
    const auto before = server.GetHelvioConfigurationInfo();
    ASSERT_NE(before, nullptr);

    const struct {
        std::string message;
        std::string response;
    } cases[] = {
        {R"({"id":4,"code":3101})", R"({"id":"4","code":"3101","status":"false"})"},
        {R"({"id":4,"code":3101,"parameters":{"showIcon":"maybe"}})", R"({"id":"4","code":"3101","status":"false"})"},
        {R"({"id":4,"code":7})", R"({"id":"0","code":"0","status":"false"})"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.message);
        EXPECT_EQ(server.OnMessageCallback(ConfigurationMessage(item.message)).ToString(), item.response);
        EXPECT_EQ(server.GetHelvioConfigurationInfo(), before);
    }
    EXPECT_EQ(called, (std::vector<std::int64_t>{3101, 3101, 3101, 7}));
    EXPECT_EQ(CountLog(root, "New Message received in Server "), 4u);
    EXPECT_EQ(CountLog(root, "\"pw\""), 0u);
}

TEST(LoopbackChannelRecords, MissingKeysReadTheirDefaults) {
    const struct {
        std::string text;
        std::uint64_t id;
        std::int64_t code;
        bool valid;
    } cases[] = {
        {R"({"id":1,"code":3101})", 1, 3101, true}, {R"({"id":"2","code":"3101"})", 2, 3101, true},
        {R"({"code":3101})", 0, 3101, false},       {R"({"id":3})", 3, -1, false},
        {R"({"id":"x","code":"y"})", 0, -1, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        const ConfigurationMessage message(item.text);
        EXPECT_EQ(message.id, item.id);
        EXPECT_EQ(message.code, item.code);
        EXPECT_EQ(static_cast<bool>(message), item.valid);
        const ConfigurationResponse response(item.text);
        EXPECT_EQ(response.id, item.id);
        EXPECT_EQ(response.code, item.code);
        EXPECT_FALSE(response.status);
    }
    EXPECT_FALSE(static_cast<bool>(ConfigurationMessage()));
    EXPECT_THROW(ConfigurationMessage("{bad"), pt::json_parser_error);
    EXPECT_EQ(ConfigurationResponse(R"({"id":1,"code":2,"status":"true","message":"m"})").message, "m");

    GatewayExchangeSession session;
    session.serviceid = "s";
    session.position = 200;
    const auto tree = static_cast<pt::ptree>(session);
    EXPECT_EQ(tree.get<std::string>("position"), "200");
    EXPECT_EQ(GatewayExchangeSession(tree).position, 200);
    EXPECT_EQ(GatewayExchangeSession(Tree(R"({"position":"7"})")).position, 7);
}

std::shared_ptr<ModuleDependencies> DependenciesWithSection() {
    AgentConfigurationInfo configuration;
    configuration.helvio = HelvioConfigurationInfo(Tree(kSection));
    return std::make_shared<ModuleDependencies>(
        std::weak_ptr<Korvel::Common::IActionSystem>(), configuration, std::weak_ptr<Korvel::Common::IDataBase>(),
        std::weak_ptr<Korvel::Common::ICommunicationSystem>(), std::weak_ptr<Korvel::Common::IModule>(),
        std::weak_ptr<Korvel::Common::IIdentificationSystem>(), Korvel::Common::CodeModes{});
}

TEST_F(LoopbackChannelTest, TheSenderNumbersItsMessagesAndDeliversThem) {
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    std::mutex mutex;
    std::vector<std::uint64_t> ids;
    server.RegisterCallback(3101, [&](const ConfigurationMessage& message) {
        std::lock_guard lock(mutex);
        ids.push_back(message.id);
    });
    HelvioConfigurationClient client;
    client.KeepDependencies(DependenciesWithSection());
    client.KeepDependencies(nullptr);     // the first dependencies stay
    client.UpdateHelvioConfigurations();  // before StartClient: nothing is queued
    client.StartClient(static_cast<std::uint16_t>(server.GetHTTPPort()));
    client.UpdateHelvioConfigurations();
    client.UpdateHelvioConfigurations();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return ids.size() == 2;
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2}));
    }
    ASSERT_NE(server.GetHelvioConfigurationInfo(), nullptr);
    EXPECT_EQ(*server.GetHelvioConfigurationInfo(), HelvioConfigurationInfo(Tree(kSection)));
    EXPECT_EQ(CountLog(root, "HELVIO Configuration Client using port "), 1u);
}

TEST_F(LoopbackChannelTest, ARefusedMessageIsLoggedAndNotSentAgain) {
    // A serving side that refuses everything (it writes the certificate the sender pins).
    HttpServerController refusing(HelvioConfigurationServer::FIRST_PORT, true, true, 1, 2,
                                  HttpServerController::DEFAULT_CONNECTION_DEADLINE,
                                  HttpServerController::DEFAULT_KEY_PASSWORD,
                                  HelvioChannelCertificate::Files(HelvioConfigurationServer::FIRST_PORT));
    std::atomic<int> calls{0};
    refusing.RegisterHandler(boost::beast::http::verb::post, "/configuration",
                             [&](const auto&, auto& response, const auto&) {
                                 ++calls;
                                 response.result(boost::beast::http::status::forbidden);
                             });
    refusing.RunAsync();
    HelvioConfigurationClient client({std::chrono::milliseconds(50), std::chrono::milliseconds(120000)});
    client.StartClient(refusing.Port());
    ConfigurationMessage message;
    message.code = 3101;
    client.SendMessageAsync(message);
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Configuration message refused with status 403") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CountLog(root, "Configuration message refused with status"), 1u);
    EXPECT_EQ(calls.load(), 1);
    refusing.Stop();
}

// The channel's trust is its own: another secure server of the folder (the "/task" endpoint's kind)
// rewrites key.pem and cert.pem beside the executable, and the running channel is not affected.
TEST_F(LoopbackChannelTest, AnotherSecureServerOfTheFolderDoesNotBreakTheChannel) {
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    const auto port = static_cast<std::uint16_t>(server.GetHTTPPort());
    std::atomic<int> received{0};  // written on a server thread
    server.RegisterCallback(3101, [&](const ConfigurationMessage&) { ++received; });
    HelvioConfigurationClient client({std::chrono::milliseconds(50), std::chrono::milliseconds(120000)});
    client.StartClient(port);
    ConfigurationMessage message;
    message.code = 3101;
    client.SendMessageAsync(message);
    ASSERT_TRUE(WaitFor([&] { return received.load() == 1; }));

    HttpServerController other(0, true, true);
    ASSERT_TRUE(std::filesystem::exists(root.Bin() / "cert.pem"));
    client.SendMessageAsync(message);
    ASSERT_TRUE(WaitFor([&] { return received.load() == 2; }));
    EXPECT_EQ(CountLog(root, "Error sending message"), 0u);

    // Beside the key setting; the private key for its owner only.
    const auto files = HelvioChannelCertificate::Files(port);
    EXPECT_EQ(files.certificate.parent_path(), HelvioChannelKey::File().parent_path());
    EXPECT_EQ(files.key.filename(), "helvio-channel-" + std::to_string(port) + "-key.pem");
    struct stat key {};
    ASSERT_EQ(::stat(files.key.c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 07777, 0600u);
    EXPECT_TRUE(HelvioChannelCertificate::IsTrustworthy(files.certificate));
}

TEST_F(LoopbackChannelTest, ACertificateOthersMayWriteIsNotTrusted) {
    HelvioConfigurationServer server;
    ASSERT_NE(server.GetHTTPPort(), 0u);
    const auto port = static_cast<std::uint16_t>(server.GetHTTPPort());
    const auto certificate = HelvioChannelCertificate::Files(port).certificate;
    std::atomic<int> received{0};  // written on a server thread
    server.RegisterCallback(3101, [&](const ConfigurationMessage&) { ++received; });
    ::chmod(certificate.c_str(), 0666);
    HelvioConfigurationClient client({std::chrono::milliseconds(50), std::chrono::milliseconds(120000)});
    client.StartClient(port);
    ConfigurationMessage message;
    message.code = 3101;
    client.SendMessageAsync(message);
    ASSERT_TRUE(WaitFor(
        [&] { return CountLog(root, "Error sending message: no usable configuration channel certificate") >= 2; }));
    EXPECT_EQ(received.load(), 0);
    ::chmod(certificate.c_str(), 0644);
    ASSERT_TRUE(WaitFor([&] { return received.load() == 1; }));
}

TEST_F(LoopbackChannelTest, AnUndeliverableMessageIsRetriedThenDroppedAtItsDeadline) {
    HelvioConfigurationClient client({std::chrono::milliseconds(50), std::chrono::milliseconds(120000)});
    client.StartClient(HelvioConfigurationServer::FIRST_PORT);  // nothing listens there yet
    ConfigurationMessage message;
    message.code = 3101;
    message.parameters = Tree(kSection);
    client.SendMessageAsync(message);
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Message will be enqueued") >= 3; }));
    root.clock->Advance(std::chrono::milliseconds(120000));
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "it was impossible to send message: ") == 1; }));
    EXPECT_EQ(CountLog(root, "\"pw\""), 0u);
    const auto tries = CountLog(root, "Message will be enqueued");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CountLog(root, "Message will be enqueued"), tries);
}

TEST_F(LoopbackChannelTest, AServerStartedBeforeTheDeadlineReceivesTheWaitingMessage) {
    HelvioConfigurationClient client({std::chrono::milliseconds(50), std::chrono::milliseconds(120000)});
    client.StartClient(HelvioConfigurationServer::FIRST_PORT);
    ConfigurationMessage message;
    message.code = 3101;
    message.parameters = Tree(kSection);
    client.SendMessageAsync(message);
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Message will be enqueued") >= 2; }));
    HelvioConfigurationServer server;
    ASSERT_EQ(server.GetHTTPPort(), HelvioConfigurationServer::FIRST_PORT);
    ASSERT_TRUE(WaitFor([&] { return server.GetHelvioConfigurationInfo() != nullptr; }));
    EXPECT_EQ(CountLog(root, "it was impossible to send message"), 0u);
}

}  // namespace
