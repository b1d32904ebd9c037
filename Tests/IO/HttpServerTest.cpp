#include "Base/Common/IO/HTTP/HttpClient.h"
#include "Base/Common/IO/HTTP/HttpSerializer.h"
#include "Base/Common/IO/HTTP/HttpServerController.h"
#include "Base/Common/IO/HTTP/SSLCertificateGenerator.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"
#include "Tests/Support/Fixtures.h"

#include <gtest/gtest.h>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace std::chrono_literals;
using namespace Korvel::Common::IO::HTTP;
using namespace Korvel::Testing;
namespace http = boost::beast::http;
namespace asio = boost::asio;

namespace {

std::string Describe(const PathArgument& argument) {
    if (std::holds_alternative<std::int64_t>(argument)) return "d" + std::to_string(std::get<std::int64_t>(argument));
    if (std::holds_alternative<double>(argument)) {
        std::ostringstream out;
        out << "f" << std::get<double>(argument);
        return out.str();
    }
    return "s" + std::get<std::string>(argument);
}

RouteHandler Named(const std::string& name) {
    return [name](const HttpRequest&, HttpResponse& response, const std::vector<PathArgument>& arguments) {
        response.result(http::status::ok);
        response.set(http::field::content_type, "text/plain");
        std::string body = name;
        for (const auto& argument : arguments) body += " " + Describe(argument);
        response.body() = body;
    };
}

/// Raw bytes to the server; everything it sends back until it closes.
std::string RawExchange(unsigned short port, const std::string& bytes) {
    asio::io_context context;
    asio::ip::tcp::socket socket(context);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    boost::system::error_code error;
    asio::write(socket, asio::buffer(bytes), error);
    std::string reply;
    char buffer[4096];
    for (;;) {
        const auto n = socket.read_some(asio::buffer(buffer), error);
        if (error) break;
        reply.append(buffer, n);
    }
    return reply;
}

class HttpServer : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<HttpServerController>(0, false, true);
        server->RegisterHandler(http::verb::post, "/configuration", Named("configuration"));
        server->RegisterHandler(http::verb::get, "/item/{d}", Named("d"));
        server->RegisterHandler(http::verb::get, "/item/{s}", Named("s"));
        server->RegisterHandler(http::verb::get, "/real/{f}", Named("f"));
        server->RegisterHandler(http::verb::get, "/int/{d}", Named("d"));
        server->RegisterHandler(http::verb::get, "/a/b", Named("ab"));
        server->RegisterHandler(http::verb::get, "/item/5", Named("exact5"));
        server->RegisterHandler(http::verb::get, "/bad/{x}", Named("x"));
        server->RegisterHandler(http::verb::get, "/bad/a{d}", Named("ad"));
        server->RegisterHandler(http::verb::get, "/throw", [](const HttpRequest&, HttpResponse&, const auto&) {
            throw std::runtime_error("handler broke");
        });
        server->RegisterHandler(http::verb::get, "/throw-other",
                                [](const HttpRequest&, HttpResponse&, const auto&) { throw 42; });
        server->RunAsync();
    }

    HttpClient<false>::Response Get(const std::string& target, http::verb verb = http::verb::get) {
        HttpClient<false> client("127.0.0.1", server->Port());
        return client.SendRequest(target, verb, "", JSON);
    }

    TestRoot root;
    std::unique_ptr<HttpServerController> server;
};

}  // namespace

TEST(HttpServerRoutes, OnlyAPostRoute) {
    TestRoot root;
    HttpServerController server(0, false, true);
    server.RegisterHandler(http::verb::post, "/configuration", Named("configuration"));
    server.RunAsync();
    HttpClient<false> client("127.0.0.1", server.Port());
    auto response = client.SendRequest("/configuration", http::verb::get, "", JSON);
    EXPECT_EQ(response.result_int(), 400u);
    EXPECT_EQ(response.body(), "Invalid request-method 'GET'");
    EXPECT_EQ(response[http::field::content_type], "text/plain");
}

TEST_F(HttpServer, UnknownMethodAndPath) {
    auto response = Get("/configuration", http::verb::put);
    EXPECT_EQ(response.result_int(), 400u);
    EXPECT_EQ(response.body(), "Invalid request-method 'PUT'");
    response = Get("/nope", http::verb::post);
    EXPECT_EQ(response.result_int(), 404u);
    EXPECT_EQ(response.body(), "Path was not found '/nope'");
    EXPECT_EQ(Get("/configuration", http::verb::post).body(), "configuration");
    // A verb the parser does not know.
    const auto reply = RawExchange(server->Port(), "BREW /configuration HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(reply.find("400 Bad Request"), std::string::npos);
    EXPECT_NE(reply.find("Invalid request-method 'BREW'"), std::string::npos);
}

TEST_F(HttpServer, PathPatterns) {
    const std::pair<const char*, const char*> cases[] = {
        {"/item/42", "d d42"},    {"/item/abc", "s sabc"},
        {"/item/12abc", "d d12"}, {"/real/3.5", "f f3.5"},
        {"/int/3.5", "d d3"},     {"/a//b", "ab"},
        {"/item/5", "exact5"},    {"/item/5?x=1", "d d5"},
        {"/int/-7", "d d-7"},     {"/int/99999999999999999999", "404"},
        {"/a/b/", "404"},         {"/bad/q", "404"},
        {"/bad/a1", "404"},
    };
    for (const auto& [target, expected] : cases) {
        const auto response = Get(target);
        const std::string got = response.result_int() == 404 ? "404" : response.body();
        EXPECT_EQ(got, expected) << target;
    }
}

TEST_F(HttpServer, HandlerExceptionsAndResponseFraming) {
    auto response = Get("/throw");
    EXPECT_EQ(response.result_int(), 500u);
    EXPECT_EQ(response.body(), "Error: handler broke");
    EXPECT_EQ(Get("/throw-other").body(), "Error: [Unkown]");

    const auto reply = RawExchange(server->Port(), "GET /item/42 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(reply.find("Server: Beast\r\n"), std::string::npos);
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(reply.find("Content-Length: 5\r\n"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - 5), "d d42");  // and then the server closed
}

TEST_F(HttpServer, OversizeHeaderOrBodyClosesWithoutResponse) {
    const std::string bigHeader = "GET /item/1 HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n";
    EXPECT_EQ(RawExchange(server->Port(), bigHeader), "");
    const std::string bigBody =
        "POST /configuration HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n" + std::string(1048577, 'b');
    EXPECT_EQ(RawExchange(server->Port(), bigBody), "");
    EXPECT_EQ(RawExchange(server->Port(), "garbage\r\n\r\n"), "");
}

TEST(HttpServerDeadline, SilentClientIsDroppedPlainAndTls) {
    TestRoot root;
    for (bool secure : {false, true}) {
        HttpServerController server(0, secure, true, 1, 2, 300ms);
        server.RunAsync();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RawExchange(server.Port(), ""), "");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 250ms) << secure;
        EXPECT_LT(took, 3000ms) << secure;
    }
}

TEST(HttpServerTls, CertificateMaterialAndProtocolPolicy) {
    TestRoot root;
    HttpServerController first(0, true, true);
    const auto key = root.Bin() / PRIVATE_SSL_FILE;
    const auto certificate = root.Bin() / CERTIFICATE_SSL_FILE;
    const std::string firstKey = ReadFile(key);
    const std::string firstCertificate = ReadFile(certificate);
    EXPECT_NE(firstKey.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string text;
    ASSERT_EQ(RunProgram({"/usr/bin/openssl", "x509", "-in", certificate.string(), "-noout", "-text"}, &text), 0);
    EXPECT_NE(text.find("Serial Number: 1 (0x1)"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject: C = CO, O = Korvel Software, CN = testhost"), std::string::npos) << text;
    EXPECT_NE(text.find("Issuer: C = CO, O = Korvel Software, CN = testhost"), std::string::npos);
    EXPECT_NE(text.find("DNS:localhost, DNS:testhost, IP Address:127.0.0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
    EXPECT_NE(text.find("Public-Key: (2048 bit)"), std::string::npos);
    std::string dates;
    RunProgram({"/usr/bin/openssl", "x509", "-in", certificate.string(), "-noout", "-checkend", "31535000"}, &dates);
    EXPECT_NE(dates.find("will not expire"), std::string::npos);
    RunProgram({"/usr/bin/openssl", "x509", "-in", certificate.string(), "-noout", "-checkend", "31537000"}, &dates);
    EXPECT_NE(dates.find("will expire"), std::string::npos);
    std::string keyText;
    ASSERT_EQ(
        RunProgram({"/usr/bin/openssl", "pkey", "-in", key.string(), "-noout", "-text", "-passin", "pass:"}, &keyText),
        0);
    EXPECT_NE(keyText.find("Private-Key: (2048 bit"), std::string::npos);

    first.RegisterHandler(http::verb::get, "/ping", Named("pong"));
    first.RunAsync();
    {
        HttpServerController second(0, true, true);
        EXPECT_NE(ReadFile(key), firstKey);
        EXPECT_NE(ReadFile(certificate), firstCertificate);
    }
    // The first server keeps serving with what it loaded; the client pins the file it trusts.
    std::ofstream(root.Root() / "first.pem") << firstCertificate;
    HttpClient<true> client("127.0.0.1", first.Port(), 10000ms, (root.Root() / "first.pem").string());
    EXPECT_EQ(client.SendRequest("/ping", http::verb::get, "", JSON).body(), "pong");
    HttpClient<true> unpinned("127.0.0.1", first.Port(), 10000ms);
    EXPECT_THROW(unpinned.SendRequest("/ping", http::verb::get, "", JSON), boost::system::system_error);

    const std::string port = "127.0.0.1:" + std::to_string(first.Port());
    // openssl s_client sends one request; "pong" in its output means the handshake was accepted.
    const auto sClient = [&](const std::string& options) {
        std::string output;
        RunProgram({"/bin/sh", "-c",
                    "printf 'GET /ping HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n' | timeout 10 openssl s_client -connect " +
                        port + " -CAfile '" + (root.Root() / "first.pem").string() +
                        "' -verify_return_error -ign_eof " + options + " 2>&1"},
                   &output);
        return output;
    };
    EXPECT_NE(sClient("-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256").find("pong"), std::string::npos);
    EXPECT_NE(sClient("-tls1_3").find("pong"), std::string::npos);
    for (const char* refused : {"-tls1_2 -cipher ECDHE-RSA-AES128-SHA", "-tls1_2 -cipher AES128-GCM-SHA256",
                                "-tls1_1 -cipher DEFAULT:@SECLEVEL=0", "-tls1 -cipher DEFAULT:@SECLEVEL=0"}) {
        const auto output = sClient(refused);
        EXPECT_EQ(output.find("pong"), std::string::npos) << refused;
        EXPECT_NE(output.find("Cipher is (NONE)"), std::string::npos) << refused << output;
    }
    // Garbage on the TLS port: handshake fails, the server closes without a word.
    EXPECT_EQ(RawExchange(first.Port(), "GET / HTTP/1.1\r\n\r\n"), "");
}

TEST(HttpServerBinding, LocalOnlyListensOnLoopbackOnly) {
    TestRoot root;
    HttpServerController local(0, false, true);
    HttpServerController everywhere(0, false, false);
    std::string listening;
    ASSERT_EQ(RunProgram({"/usr/bin/ss", "-ltnH"}, &listening), 0);
    EXPECT_NE(listening.find("127.0.0.1:" + std::to_string(local.Port()) + " "), std::string::npos) << listening;
    EXPECT_NE(listening.find("*:" + std::to_string(everywhere.Port()) + " "), std::string::npos) << listening;
}

TEST(SSLCertificateGenerator, KeepsExistingPairAndReplacesAHalfOne) {
    TestRoot root;
    const auto key = (root.Root() / "k.pem").string();
    const auto certificate = (root.Root() / "c.pem").string();
    SSLCertificateGenerator generator;
    generator.Generate(key, certificate);
    const auto firstKey = ReadFile(key);
    generator.Generate(key, certificate);
    EXPECT_EQ(ReadFile(key), firstKey);
    std::filesystem::remove(certificate);
    generator.Generate(key, certificate);
    EXPECT_NE(ReadFile(key), firstKey);
    EXPECT_TRUE(std::filesystem::exists(certificate));
}

TEST(SSLCertificateGenerator, UnreadableHostNameIsASystemError) {
    TestRoot root;
    root.hostFacts->nodeName = "";
    const auto key = root.Root() / "k.pem";
    const auto certificate = root.Root() / "c.pem";
    EXPECT_THROW(SSLCertificateGenerator().Generate(key.string(), certificate.string()), boost::system::system_error);
    EXPECT_FALSE(std::filesystem::exists(key));
    EXPECT_FALSE(std::filesystem::exists(certificate));
    // A secure server cannot be built then; a plain one needs no certificate.
    EXPECT_THROW(HttpServerController(0, true, true), boost::system::system_error);
    EXPECT_NO_THROW(HttpServerController(0, false, true));
}

TEST(HttpSerializer, JsonAndXmlBodies) {
    TestRoot root;
    boost::property_tree::ptree tree;
    tree.put("id", 7);
    tree.put("status", "ok");
    EXPECT_EQ(HttpSerializer::SerializeContent(tree, JSON), "{\n    \"id\": \"7\",\n    \"status\": \"ok\"\n}\n");
    EXPECT_EQ(HttpSerializer::SerializeContent(tree, XML),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<id>7</id><status>ok</status>");
    HttpRequest request;
    request.body() = R"({"id":"3","code":"3101"})";
    boost::property_tree::ptree read;
    HttpSerializer::DeserializeContent(request, read, JSON);
    EXPECT_EQ(read.get<int>("code"), 3101);
    request.body() = "{broken";
    EXPECT_ANY_THROW(HttpSerializer::ReadContent(request, JSON));
}

TEST(HttpClientPerCall, RequestShapeConnectionsAndShutdown) {
    TestRoot root;
    LogAtLevel("8");
    for (bool secure : {false, true}) {
        const auto log = root.Root() / (secure ? "tls.log" : "plain.log");
        TestPeer peer({secure, "server", {}, log});
        auto send = [&](auto& client) {
            using Client = std::decay_t<decltype(client)>;
            auto response = client.SendRequest("/body=done/p?q=1", http::verb::post, "", JSON);
            EXPECT_EQ(response.body(), "done");
            typename Client::Request request{http::verb::get, "/x", 11};
            request.set(http::field::authorization, "Bearer abc");
            request.set(http::field::host, "other");
            request.set(http::field::user_agent, "curl");
            client.SendRequest(request);
        };
        if (secure) {
            HttpClient<true> client("127.0.0.1", peer.Port());
            send(client);
        } else {
            HttpClient<false> client("127.0.0.1", peer.Port());
            send(client);
        }
        const auto requests = peer.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0]["method"], "POST");
        EXPECT_EQ(requests[0]["path"], "/body=done/p?q=1");
        EXPECT_EQ(TestPeer::Header(requests[0], "Content-Length"), "0");
        EXPECT_EQ(TestPeer::Header(requests[0], "Content-Type"), "application/json");
        EXPECT_EQ(TestPeer::Header(requests[1], "Authorization"), "Bearer abc");
        EXPECT_EQ(TestPeer::Header(requests[1], "Host"), "127.0.0.1");
        EXPECT_EQ(TestPeer::Header(requests[1], "User-Agent"), "Boost.Beast/330");
        EXPECT_NE(requests[0]["port"], requests[1]["port"]);  // one connection per call
    }
    // The python peer closes TLS without close_notify: that is not worth a warning.
    EXPECT_EQ(CountLog(root, "shutdown warning"), 0u);
}

TEST(HttpClientPerCall, PeerThatNeverAnswersEndsByTheWatchdog) {
    TestRoot root;
    LogAtLevel("4");
    for (bool secure : {false, true}) {
        TestPeer peer({secure, "server", {}, root.Root() / "peer.log"});
        const auto start = std::chrono::steady_clock::now();
        if (secure) {
            HttpClient<true> client("127.0.0.1", peer.Port(), 300ms);
            EXPECT_THROW(client.SendRequest("/never=20/x", http::verb::get, "", JSON), boost::system::system_error);
        } else {
            HttpClient<false> client("127.0.0.1", peer.Port(), 300ms);
            EXPECT_THROW(client.SendRequest("/never=20/x", http::verb::get, "", JSON), boost::system::system_error);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
    }
    const auto lines = FindLogLines(root.LogFile(), "Connection closed by OperationTimeOut ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, "ERR");
}

TEST(HttpClientPerCall, EmptyBodiesAnnounceALengthOnlyForVerbsThatCarryOne) {
    TestRoot root;
    TestPeer peer({false, "server", {}, root.Root() / "peer.log"});
    HttpClient<false> client("127.0.0.1", peer.Port());
    const http::verb verbs[] = {http::verb::get, http::verb::post, http::verb::put, http::verb::delete_};
    for (const auto verb : verbs) client.SendRequest("/body=done/x", verb, "", JSON);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    struct Expected {
        const char* method;
        bool hasLength;
    };
    const Expected expected[] = {{"GET", false}, {"POST", true}, {"PUT", true}, {"DELETE", false}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i]["method"], expected[i].method);
        EXPECT_EQ(TestPeer::HasHeader(requests[i], "Content-Length"), expected[i].hasLength) << expected[i].method;
        if (expected[i].hasLength) {
            EXPECT_EQ(TestPeer::Header(requests[i], "Content-Length"), "0");
        }
        EXPECT_FALSE(TestPeer::HasHeader(requests[i], "Transfer-Encoding")) << expected[i].method;
        EXPECT_EQ(TestPeer::Header(requests[i], "Content-Type"), "application/json");
    }
}

namespace {

/// A loopback listener that never accepts, with its queue filled, so that one more connect stays
/// unanswered (the kernel drops its SYN while the accept queue is full).
class ListenerThatAcceptsNothing {
public:
    ListenerThatAcceptsNothing() {
        _listener = Socket(0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 0) != 0)
            throw std::runtime_error("listener");
        socklen_t length = sizeof _address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&_address), &length);
        for (int i = 0; i < 4; ++i) Connect();
    }
    ~ListenerThatAcceptsNothing() {
        for (const int socket : _fillers) ::close(socket);
        ::close(_listener);
    }
    unsigned short Port() const { return ntohs(_address.sin_port); }
    /// True when a further connect gets no answer within `wait`.
    bool Full(std::chrono::milliseconds wait) {
        pollfd probe{Connect(), POLLOUT, 0};
        return ::poll(&probe, 1, static_cast<int>(wait.count())) == 0;
    }

private:
    static int Socket(int flags) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
        if (socket < 0) throw std::runtime_error("socket");
        return socket;
    }
    int Connect() {
        const int socket = Socket(SOCK_NONBLOCK);
        _fillers.push_back(socket);
        ::connect(socket, reinterpret_cast<const sockaddr*>(&_address), sizeof _address);
        return socket;
    }

    int _listener = -1;
    sockaddr_in _address{};
    std::vector<int> _fillers;
};

}  // namespace

TEST(HttpClientPerCall, ConnectThatNeverCompletesEndsByTheWatchdog) {
    TestRoot root;
    LogAtLevel("4");
    ListenerThatAcceptsNothing listener;
    ASSERT_TRUE(listener.Full(200ms));
    for (bool secure : {false, true}) {
        if (secure) {
            HttpClient<true> client("127.0.0.1", listener.Port(), 300ms);
            EXPECT_THROW(client.SendRequest("/x", http::verb::get, "", JSON), boost::system::system_error);
        } else {
            HttpClient<false> client("127.0.0.1", listener.Port(), 300ms);
            EXPECT_THROW(client.SendRequest("/x", http::verb::get, "", JSON), boost::system::system_error);
        }
    }
    const auto lines = FindLogLines(root.LogFile(), "Connection closed by OperationTimeOut ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].level, "ERR");
}
