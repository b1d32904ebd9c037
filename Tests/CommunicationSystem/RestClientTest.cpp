#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"
#include "CORE/CommunicationSystem/Client/HTTP/RestEndpoints.h"
#include "CORE/CommunicationSystem/Client/HTTP/UrlHandler.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/ManagementServer.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using namespace Korvel::CORE;
using namespace Korvel::Testing;
using Json = nlohmann::json;

namespace {

const bool g_trustTestCa = [] {
    TrustTestCa();
    return true;
}();

std::vector<std::string> HeaderNames(const Json& request) {
    std::vector<std::string> names;
    for (const auto& pair : request.at("headers")) names.push_back(pair[0].get<std::string>());
    return names;
}

std::string Sha256Of(const std::filesystem::path& file) {
    std::string output;
    EXPECT_EQ(RunProgram({"/usr/bin/sha256sum", file.string()}, &output), 0);
    return output.substr(0, 64);
}

RegisterRequest SampleRequest(const std::string& token = "agent-token") {
    RegisterRequest request;
    request.hwHash = "hw/hash";
    request.agentVersion = "9.25.2.2";
    request.token = token;
    request.agentPort = 8080;
    return request;
}

Json RegisterAnswer(const std::string& token = "server-token") {
    return {{"status", "true"}, {"guid", "g-1"}, {"token", token}, {"brokerIp", "127.0.0.1"}, {"brokerPort", "1884"}};
}

// Tests of the client against the stand-in; each has its own root and stand-in.
class RestClientBase : public ::testing::Test {
protected:
    void SetUp() override { LogAtLevel(8); }

    ManagementServer& Serve(std::optional<Json> routes, bool tls = false, const std::string& cert = "server",
                            const std::string& tlsMax = "", const std::string& ciphers = "") {
        ManagementServer::Options options;
        options.folder = root.Root() / ("stand-in-" + std::to_string(++_servers));
        if (routes) options.scenario = Json{{"routes", *routes}};
        options.tls = tls;
        options.certName = cert;
        options.tlsMax = tlsMax;
        options.ciphers = ciphers;
        server = std::make_unique<ManagementServer>(options);
        return *server;
    }

    std::size_t LogCount(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }

    TestRoot root;
    std::unique_ptr<ManagementServer> server;

private:
    int _servers = 0;
};

TEST(UrlHandler, SplitsTheBaseUrl) {
    TestRoot root;
    LogAtLevel(5);
    struct Case {
        const char* url;
        bool valid;
        bool secure;
        std::uint16_t port;
        const char* host;
        const char* path;
    } const cases[] = {
        {"https://localhost/conserver/", true, true, 443, "localhost", "/conserver"},
        {"http://node.test", true, false, 80, "node.test", ""},
        {"http://node.test:443/a", true, true, 443, "node.test", "/a"},
        {"https://node.test:8443/a//", true, true, 8443, "node.test", "/a"},
        {"HTTPS://node.test/", true, false, 80, "node.test", ""},
        {"http://node.test:99999/", true, false, 80, "node.test", ""},
        {"https://node.test:99999/", true, true, 443, "node.test", ""},
        {"http://[::1]:8080/x", true, false, 8080, "[::1]", "/x"},
        {"", false, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const UrlHandler url(c.url);
        EXPECT_EQ(url.valid, c.valid);
        EXPECT_EQ(url.secure, c.secure);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.path, c.path);
        EXPECT_EQ(url.url, c.url);
    }
    EXPECT_EQ(FindLogLines(root.LogFile(), "Invalid port value: '99999'. Error: ").size(), 2u);
}

// The same exchanges over plain HTTP and over TLS (trusted through SSL_CERT_FILE only).
class RestExchange : public RestClientBase, public ::testing::WithParamInterface<bool> {
protected:
    std::string Base() const { return server->Url("/conserver/", "localhost"); }
};

TEST_P(RestExchange, RegisterSendsTheNodesRequestAndReadsTheAnswer) {
    Serve(Json{{"POST /CommunicationNodeV2/register", {{{"json", RegisterAnswer()}}}}}, GetParam());
    const std::string tenant = GetParam() ? "acme" : "";
    CommunicationNodeRestClient client(Base(), tenant);
    EXPECT_EQ(client.GetCurrentSocketIP(), "");
    ASSERT_TRUE(client.OpenConnection());
    auto request = SampleRequest();
    request.usedIp = client.GetCurrentSocketIP();
    const auto answer = client.Register(request);

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->guid, "g-1");
    EXPECT_EQ(answer->brokerPort, 1884);
    EXPECT_TRUE(answer->status.value_or(false));
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.at("method"), "POST");
    EXPECT_EQ(sent.at("target"), "/conserver/CommunicationNodeV2/register");
    EXPECT_EQ(HeaderNames(sent),
              (std::vector<std::string>{"Host", "User-Agent", "X-KORVEL-TENANT-ALIAS", "X_KORVEL_AGENT_VERSION",
                                        "Content-Type", "Content-Length"}));
    EXPECT_EQ(LoggedHeader(sent, "Host"), "localhost");
    EXPECT_EQ(LoggedHeader(sent, "User-Agent"), "Boost.Beast/330");
    EXPECT_EQ(LoggedHeader(sent, "X-KORVEL-TENANT-ALIAS"), tenant);
    EXPECT_EQ(LoggedHeader(sent, "X_KORVEL_AGENT_VERSION"), "9.25.2.2");
    EXPECT_EQ(LoggedHeader(sent, "Content-Type"), "application/json");
    const std::string body = sent.at("body");
    EXPECT_EQ(body, R"({"hwHash":"hw\/hash","agentVersion":"9.25.2.2","token":"agent-token","agentPort":"8080",)"
                    R"("usedIp":"127.0.0.1"})");
    EXPECT_EQ(LoggedHeader(sent, "Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(sent.at("requestOnConnection"), 1);
    EXPECT_EQ(LogCount("About to connect to: localhost:" + std::to_string(server->Port())), 1u);
}

TEST_P(RestExchange, GetAndHeadCarryNoBodyHeadersAndEachExchangeHasItsOwnConnection) {
    Serve(std::nullopt, GetParam());  // the default scenario
    {
        CommunicationNodeRestClient client(Base(), "t");
        ASSERT_TRUE(client.OpenConnection());
        const auto version = client.GetRenovaAgentVersion({});
        EXPECT_EQ(version->httpStatus, 204);
        EXPECT_TRUE(version->version.empty());
        ASSERT_TRUE(client.OpenConnection());
        Korvel::Common::FileInformationRequestInfo file;
        file.type = 0;
        file.id = 17;
        ASSERT_NE(client.GetFileInformation(file), nullptr);
        ASSERT_TRUE(client.OpenConnection());
        Korvel::Common::ProcessMessageResponse processed;
        Korvel::Common::ProcessMessageRequest message;
        message.actionCode = 2;
        EXPECT_TRUE(client.SendProcessMessage(message, processed));
        EXPECT_EQ(processed.result, 0u);
    }
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::string> plain{"Host", "User-Agent", "X-KORVEL-TENANT-ALIAS", "X_KORVEL_AGENT_VERSION"};
    EXPECT_EQ(requests[0].at("method"), "GET");
    EXPECT_EQ(requests[0].at("target"), std::string("/conserver") + RestEndpoints::RENOVA_ENDPOINT);
    EXPECT_EQ(HeaderNames(requests[0]), plain);
    EXPECT_EQ(requests[1].at("method"), "HEAD");
    EXPECT_EQ(requests[1].at("target"), "/conserver/CommunicationNodeV2/Package/17");
    EXPECT_EQ(HeaderNames(requests[1]), plain);
    EXPECT_EQ(requests[2].at("target"), "/conserver/CommunicationNodeV2/processMessage");
    std::set<int> connections;
    for (const auto& request : requests) {
        EXPECT_EQ(request.at("requestOnConnection"), 1);
        connections.insert(request.at("connection").get<int>());
    }
    EXPECT_EQ(connections.size(), 3u);
}

TEST_P(RestExchange, GoneRunsTheDeprovisionCallbackOnceAfterTheClose) {
    Serve(Json{{"POST /CommunicationNodeV2/register", {{{"status", 410}}}},
               {"POST /CommunicationNodeV2/fileVersion", {{{"status", 410}}}},
               {"POST /CommunicationNodeV2/processMessage", {{{"status", 410}}}},
               {"POST /CommunicationNodeV2/uploadFilev2", {{{"status", 410}}}},
               {"HEAD /CommunicationNodeV2/Package/17", {{{"status", 410}}}}},
          GetParam());
    const auto file = root.ServiceDir("out") / "doc-1.jsontabulo";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "payload";

    struct Case {
        const char* name;
        const char* endpoint;
        int callbacks;
        std::function<bool(CommunicationNodeRestClient&)> exchange;
    } const cases[] = {
        {"register", "/register", 1,
         [](auto& c) {
             auto r = SampleRequest();
             return c.Register(r).has_value();
         }},
        {"file version", "/fileVersion", 1, [](auto& c) { return c.FileVersion({}) != nullptr; }},
        {"process message", "/processMessage", 1,
         [](auto& c) {
             Korvel::Common::ProcessMessageResponse response;
             return c.SendProcessMessage({}, response);
         }},
        {"upload", "", 0,
         [&file](auto& c) {
             bool remove = true;
             const bool ok = c.UploadFile(file, remove);
             EXPECT_FALSE(remove);
             return ok;
         }},
        {"head", "", 0,
         [](auto& c) {
             Korvel::Common::FileInformationRequestInfo request;
             request.type = 0;
             request.id = 17;
             return c.GetFileInformation(request) == nullptr;  // a HEAD answer yields a record
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommunicationNodeRestClient client(Base(), "");
        int calls = 0;
        bool closedBefore = false;
        const auto caller = std::this_thread::get_id();
        client.SetDeprovisionedCallback([&] {
            ++calls;
            EXPECT_EQ(std::this_thread::get_id(), caller);
            closedBefore = client.GetCurrentSocketIP().empty();
        });
        ASSERT_TRUE(client.OpenConnection());
        EXPECT_FALSE(c.exchange(client));
        EXPECT_EQ(calls, c.callbacks);
        if (c.callbacks) {
            EXPECT_TRUE(closedBefore);
            EXPECT_EQ(LogCount(std::string("HTTP 410 Gone on endpoint ") + c.endpoint + " \u2013 agent deprovisioned."),
                      1u);
        }
    }
    EXPECT_EQ(LogCount("-> HTTP Result for"), 3u);
    EXPECT_EQ(LogCount("HTTP Status code for upload file is not an OK(200): 410"), 1u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, RestExchange, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

using RestAnswers = RestClientBase;

TEST_F(RestAnswers, UnreadableBodiesFailWithoutARecord) {
    Serve(
        Json{{"POST /CommunicationNodeV2/register",
              {{{"text", ""}}, {{"text", "not json"}}, {{"status", 500}, {"text", "{}"}}, {{"json", Json::object()}}}},
             {"GET /api/agentupdate/com.korvelware.dexmon.agent.mac/version", {{{"status", 204}}}}});
    struct Case {
        const char* name;
        bool ok;
        const char* line;
    } const cases[] = {
        {"empty body", false, "Unable to Register. Error: "},
        {"not json", false, "Unable to Register. Error: "},
        {"server error", false, "-> HTTP Result for Register: 500"},
        {"empty object", true, "Register Response body: {}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = LogCount(c.line);
        CommunicationNodeRestClient client(server->Url(), "");
        ASSERT_TRUE(client.OpenConnection());
        auto request = SampleRequest();
        EXPECT_EQ(client.Register(request).has_value(), c.ok);
        EXPECT_EQ(LogCount(c.line), before + 1);
    }
    CommunicationNodeRestClient client(server->Url(), "");
    ASSERT_TRUE(client.OpenConnection());
    const auto version = client.GetRenovaAgentVersion({});
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->httpStatus, 204);
    EXPECT_TRUE(version->path.empty());
    EXPECT_TRUE(version->fileName.empty());
    EXPECT_EQ(server->Requests().back().at("target"), RestEndpoints::RENOVA_ENDPOINT);
}

TEST_F(RestAnswers, UploadSendsTheMultipartFormAndReadsTheCount) {
    const std::vector<Json> answers = {
        {{"uploadCount", true}}, {{"text", "0"}},   {{"text", "  12345\n"}}, {{"text", "abc"}},
        {{"status", 204}},       {{"status", 413}}, {{"uploadCount", true}},
    };
    Serve(Json{{"POST /CommunicationNodeV2/uploadFilev2", answers}});
    const auto out = root.ServiceDir("out");
    std::filesystem::create_directories(out);
    const auto core = out / "17_4096-1700000000.zipcore";
    std::string bytes(600000, '\0');  // more than two pieces of the streamed body
    std::mt19937 random(7);
    for (auto& b : bytes) b = static_cast<char>(random());
    bytes += "\r\n\r\n------KorvelHTTPBoundary--";  // payload bytes that look like the framing
    std::ofstream(core, std::ios::binary) << bytes;
    const auto inventory = out / "host-1700000000.jsontabulo";
    std::ofstream(inventory, std::ios::binary) << "{}";
    const auto empty = out / "empty-1700000000.jsontabulo";
    std::ofstream(empty, std::ios::binary).flush();

    struct Case {
        const char* name;
        std::filesystem::path file;
        bool ok;
        bool remove;
    } const cases[] = {
        {"counted", core, true, false},
        {"zero", inventory, false, false},
        {"number", inventory, true, false},
        {"not a number", inventory, false, false},
        {"no content", inventory, false, true},
        {"too large", inventory, false, true},
        {"empty file: counted 0", empty, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommunicationNodeRestClient client(server->Url("/conserver"), "acme");
        ASSERT_TRUE(client.OpenConnection());
        bool remove = !c.remove;
        EXPECT_EQ(client.UploadFile(c.file, remove), c.ok);
        EXPECT_EQ(remove, c.remove);
    }
    EXPECT_EQ(LogCount("Response for upload file is not a number: abc"), 1u);
    EXPECT_EQ(LogCount("File will be deleted from outbox: "), 2u);

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 7u);
    const auto& first = requests[0];
    EXPECT_EQ(first.at("target"), "/conserver/CommunicationNodeV2/uploadFilev2");
    EXPECT_EQ(HeaderNames(first),
              (std::vector<std::string>{"Host", "User-Agent", "Accept", "Content-Type", "Cache-Control", "parameters",
                                        "X-KORVEL-TENANT-ALIAS", "X_KORVEL_AGENT_VERSION", "Content-Length"}));
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(root.clock->Now().time_since_epoch());
    const std::string boundary = "------KorvelHTTPBoundary" + std::to_string(micros.count());
    EXPECT_EQ(LoggedHeader(first, "Content-Type"), "multipart/form-data;boundary=; " + boundary);
    EXPECT_EQ(LoggedHeader(first, "Accept"), "application/json, text/javascript, */*; q=0.01");
    EXPECT_EQ(LoggedHeader(first, "Cache-Control"), "no-cache");
    EXPECT_EQ(first.at("parameters"),
              "{\"name\":\"17_4096-1700000000.zipcore\",\"fileType\":\"agentdata\",\"forwarded\":\"true\"}\n");
    EXPECT_EQ(requests[1].at("parameters"),
              "{\"name\":\"host-1700000000.jsontabulo\",\"fileType\":\"\",\"forwarded\":\"false\"}\n");
    EXPECT_EQ(first.at("payloadSha256"), Sha256Of(core));
    EXPECT_EQ(first.at("payloadLength"), ReadFile(core).size());
    EXPECT_EQ(LoggedHeader(first, "Content-Length"), std::to_string(first.at("bodyLength").get<std::size_t>()));
    EXPECT_EQ(requests[1].at("payloadSha256"), Sha256Of(inventory));
    // The whole body of a small file, byte for byte: the framing the node cuts the payload from.
    EXPECT_EQ(requests[1].at("body"), boundary +
                                          "\r\nContent-Disposition: form-data; name=\"inputStream\"; "
                                          "filename=\"host-1700000000.jsontabulo\"\r\nContent-Type: application/zip"
                                          "\r\n\r\n{}" +
                                          boundary + "--\r\n\r\n");
    EXPECT_EQ(requests[6].at("payloadLength"), 0u);
    EXPECT_EQ(LoggedHeader(requests[6], "Content-Length"),
              std::to_string(requests[6].at("bodyLength").get<std::size_t>()));

    CommunicationNodeRestClient client(server->Url(), "");
    ASSERT_TRUE(client.OpenConnection());
    bool remove = true;
    EXPECT_FALSE(client.UploadFile(out / "missing.zipcore", remove));
    EXPECT_FALSE(remove);
}

TEST_F(RestAnswers, HeadReadsTheContentDispositionWithTheDateInUtc) {
    // One zone east of Greenwich: a date read as local time would come out an hour early.
    const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
    setenv("TZ", "CET-1", 1);
    tzset();
    const std::string disposition =
        "attachment; filename=\"pkg.zip\"; size=1024; modification-date=\"Fri, 02 Jan 2026 03:04:05 GMT\"";
    Serve(Json{{"HEAD /CommunicationNodeV2/Package/17",
                {{{"headers", {{"Content-Disposition", disposition}}}},
                 {{"status", 404}},
                 {{"status", 503}},
                 {{"headers", {{"Content-Disposition", "attachment; filename=a; size=x"}}}}}}});
    Korvel::Common::FileInformationRequestInfo request;
    request.type = 0;
    request.id = 17;
    struct Case {
        const char* name;
        bool available;
        bool notFound;
        const char* fileName;
        std::uint64_t length;
        long long modified;
    } const cases[] = {
        {"found", true, false, "\"pkg.zip\"", 1024, 1767323045},
        {"not found", true, true, "", 0, -1},
        {"unavailable", false, false, "", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommunicationNodeRestClient client(server->Url("/conserver/"), "");
        ASSERT_TRUE(client.OpenConnection());
        const auto info = client.GetFileInformation(request);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->available, c.available);
        EXPECT_EQ(info->notFound, c.notFound);
        EXPECT_EQ(info->name, c.fileName);
        EXPECT_EQ(info->length, c.length);
        if (c.modified >= 0) {
            EXPECT_EQ(static_cast<long long>(info->lastModified.GetTicks()), c.modified);
        }
    }
    CommunicationNodeRestClient client(server->Url("/conserver/"), "");
    ASSERT_TRUE(client.OpenConnection());
    EXPECT_THROW(client.GetFileInformation(request), std::invalid_argument);
    EXPECT_EQ(server->Requests().front().at("target"), "/conserver/CommunicationNodeV2/Package/17");
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

TEST_F(RestAnswers, BodyAndHeaderLimitsAndASilentNode) {
    LogAtLevel(3);  // an 8 MiB body in the debug lines would rotate the log under the test
    Serve(Json{{"POST /CommunicationNodeV2/register",
                {{{"jsonPadded", 8388608}},
                 {{"jsonPadded", 8388609}},
                 {{"json", RegisterAnswer()}, {"headerPad", 8300}},
                 {{"json", RegisterAnswer()}, {"delay", 5}}}}});
    CommunicationNodeRestClient::PhaseLimits limits;
    limits.read = 400ms;
    struct Case {
        const char* name;
        bool ok;
        const char* line;
        CommunicationNodeRestClient::PhaseLimits limits;
    } const cases[] = {
        {"body at the limit", true, "", {}},
        {"body over the limit", false, "Read time out or error: body limit exceeded", {}},
        {"header over the limit", false, "Read time out or error: header limit exceeded", {}},
        {"silent node", false, "Read time out or error: timed out", limits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto errors = LogCount("Read time out or error: ");
        CommunicationNodeRestClient client(server->Url(), "", c.limits);
        ASSERT_TRUE(client.OpenConnection());
        auto request = SampleRequest();
        EXPECT_EQ(client.Register(request).has_value(), c.ok);
        EXPECT_EQ(LogCount("Read time out or error: "), errors + (c.ok ? 0 : 1));
        if (!c.ok) {
            EXPECT_EQ(LogCount(c.line), 1u);
        }
    }
}

TEST_F(RestAnswers, ARefusedNodeFailsToOpen) {
    std::string url;
    {
        Serve(std::nullopt);
        url = server->Url();
        server.reset();
    }
    CommunicationNodeRestClient client(url, "");
    EXPECT_FALSE(client.OpenConnection());
    EXPECT_EQ(LogCount("Connection time out or error: "), 1u);
    auto request = SampleRequest();
    EXPECT_FALSE(client.Register(request).has_value());
}

TEST_F(RestAnswers, TokensNeverReachTheLog) {
    Serve(Json{{"POST /CommunicationNodeV2/register",
                {{{"json", RegisterAnswer("server-secret-token")}},
                 {{"status", 500}, {"json", RegisterAnswer("server-secret-token")}}}}});
    for (int i = 0; i < 2; ++i) {
        CommunicationNodeRestClient client(server->Url(), "");
        ASSERT_TRUE(client.OpenConnection());
        auto request = SampleRequest("agent-secret-token");
        client.Register(request);
    }
    const auto lines = ReadLogLines(root.LogFile());
    ASSERT_GT(lines.size(), 10u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("agent-secret-token"), std::string::npos) << line;
        EXPECT_EQ(line.find("server-secret-token"), std::string::npos) << line;
    }
    const auto masked = [&lines](const std::string& needle) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.find(needle) != std::string::npos; });
    };
    EXPECT_GE(masked("\"token\": \"****\""), 1);  // the accepted request, indented
    EXPECT_GE(masked("\"token\":\"****\""), 3);   // the answers: the body of the accepted one, both results
}

// Certificates the agent must refuse, and a TLS 1.2 server that offers only CBC suites.
class RestTlsRefusal : public RestClientBase {};

TEST_F(RestTlsRefusal, NothingIsSentWithoutATrustedHandshake) {
    struct Case {
        const char* name;
        const char* cert;
        const char* tlsMax;
        const char* ciphers;
    } const cases[] = {
        {"wrong host", "wronghost", "", ""},
        {"self-signed", "selfsigned", "", ""},
        {"expired", "expired", "", ""},
        {"only CBC suites", "server", "1.2", "ECDHE-RSA-AES128-SHA256:ECDHE-RSA-AES256-SHA:AES128-SHA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(Json{{"POST /CommunicationNodeV2/register", {{{"json", RegisterAnswer()}}}}}, true, c.cert, c.tlsMax,
              c.ciphers);
        const auto before = LogCount("handshake time out or error: ");
        CommunicationNodeRestClient client(server->Url("/conserver", "localhost"), "");
        EXPECT_FALSE(client.OpenConnection());
        EXPECT_EQ(LogCount("handshake time out or error: "), before + 1);
        auto request = SampleRequest();
        EXPECT_FALSE(client.Register(request).has_value());
        EXPECT_TRUE(server->Requests().empty());
    }
}

}  // namespace
