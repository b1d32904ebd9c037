#include "Base/Common/IO/IOService.h"
#include "Base/Common/IO/Protocol/ProxyTunnel.h"
#include "Base/Common/IO/Sockets/SslSocket.h"
#include "Base/Common/IO/Sockets/TcpSocket.h"
#include "Base/Common/IO/Stream/SocketStream.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/LoopbackPeer.h"
#include "Tests/IO/TestPeer.h"

#include <utility>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <regex>

using namespace std::chrono_literals;
using namespace Korvel::Common;
using namespace Korvel::Common::IO;
using namespace Korvel::Common::IO::Protocol;
using namespace Korvel::Common::IO::Stream;
using namespace Korvel::Testing;
using tcp = boost::asio::ip::tcp;

namespace {

/// The message of what a call throws; "no error" when it returns.
std::string Outcome(const std::function<void()>& call) {
    try {
        call();
    } catch (const boost::system::system_error& error) {
        return "system_error: " + error.code().message();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

bool Accepts(unsigned short port) {
    boost::asio::io_context context;
    tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), error);
    return !error;
}

/// tinyproxy in the foreground on a free loopback port, allowing CONNECT to one port only.
class TinyProxy {
public:
    TinyProxy(const std::filesystem::path& folder, unsigned short connectPort, bool basicAuth) {
        for (int attempt = 0; attempt < 5 && _pid < 0; ++attempt) {
            const unsigned short port = FreeLoopbackPort();
            const auto config = folder / "tinyproxy.conf";
            std::ofstream(config) << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
                                  << "MaxClients 8\nLogLevel Warning\nLogFile \"" << (folder / "tinyproxy.log").string()
                                  << "\"\nConnectPort " << connectPort << "\n"
                                  << (basicAuth ? "BasicAuth user pass\n" : "");
            const int pid = Spawn({"/usr/bin/tinyproxy", "-d", "-c", config.string()}, &_output);
            if (WaitFor([&] { return Accepts(port) || waitpid(pid, nullptr, WNOHANG) == pid; }, 10000ms) &&
                Accepts(port)) {
                _pid = pid;
                _port = port;
                break;
            }
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(_output);
            _output = -1;
        }
        if (_pid < 0) throw std::runtime_error("tinyproxy did not start");
    }
    ~TinyProxy() {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        if (_output >= 0) close(_output);
    }
    unsigned short Port() const { return _port; }

private:
    int _pid = -1;
    int _output = -1;
    unsigned short _port = 0;
};

/// A proxy stand-in that records the request head and answers with canned bytes.
std::unique_ptr<LoopbackPeer> CannedProxy(const std::string& answer, bool closeAfter = false) {
    return std::make_unique<LoopbackPeer>([answer, closeAfter](tcp::socket& socket, LoopbackPeer& self) {
        self.Record(LoopbackPeer::ReadHead(socket));
        if (!answer.empty()) LoopbackPeer::WriteText(socket, answer);
        if (!closeAfter) LoopbackPeer::Hold(socket);
    });
}

class Tunnel : public ::testing::Test {
protected:
    void SetUp() override { root.UseHostClock(); }

    /// CreateTunnel through `proxyPort` to `target`; the outcome text.
    std::string Open(unsigned short proxyPort, const TcpEndPoint& target, ProxyInfo credentials,
                     std::chrono::milliseconds timeout = 30000ms) {
        TcpSocket socket;
        auto proxy = LoopbackEndPoint(proxyPort);
        socket.Connect(proxy);
        SocketStream stream(socket);
        stream.SetTimeout(timeout);
        ProxyTunnel tunnel(stream, credentials);
        return Outcome([&] { tunnel.CreateTunnel(target); });
    }

    TestRoot root;
};

}  // namespace

TEST_F(Tunnel, SendsExactlyTheConnectRequest) {
    struct Case {
        const char* name;
        ProxyInfo credentials;
        unsigned short port;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"credentials",
         {"user", "pass"},
         8443,
         "CONNECT 127.0.0.1:8443 HTTP/1.1\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n"},
        {"no password", {"user", ""}, 8443, "CONNECT 127.0.0.1:8443 HTTP/1.1\r\n\r\n"},
        {"no user", {"", "pass"}, 8443, "CONNECT 127.0.0.1:8443 HTTP/1.1\r\n\r\n"},
        {"no port",
         {"user", "pass"},
         0,
         "CONNECT 127.0.0.1 HTTP/1.1\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto proxy = CannedProxy("HTTP/1.1 200 Connection established\r\n\r\n");
        EXPECT_EQ(Open(proxy->Port(), LoopbackEndPoint(c.port), c.credentials), "no error");
        EXPECT_EQ(proxy->Received(), c.expected);
    }
}

TEST_F(Tunnel, JudgesTheProxyAnswer) {
    struct Case {
        std::string answer;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", "no error"},
        {"HTTP/1.0 200 OK\r\nProxy-agent: test\r\n\r\n", "no error"},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", "Tunnel could not be created. Authentication needed"},
        {"HTTP/1.1 403 Forbidden\r\n\r\n", "Tunnel could not be created"},
        // Without a reason phrase the status runs to the next blank, inside a later header line.
        {"HTTP/1.1 200\r\nX: y\r\n\r\n", "Tunnel could not be created"},
        {"HTTP/1.1 200\r\n\r\n", "Invalid status code"},
        {"FOO/1.0 200 OK\r\n\r\n", "Unknown HTTP version"},
        {"garbage\r\n\r\n", "Invalid response"},
        {"\r\n\r\n", "Invalid response"},
        {" \r\n\r\n", "Unknown HTTP version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto proxy = CannedProxy(c.answer);
        EXPECT_EQ(Open(proxy->Port(), LoopbackEndPoint(443), {"user", "pass"}), c.outcome);
    }
}

TEST_F(Tunnel, StreamErrorsOfTheProxyPassThrough) {
    {
        SCOPED_TRACE("closes before the blank line");
        auto proxy = CannedProxy("HTTP/1.1 200 Connection established\r\n", true);
        EXPECT_EQ(Open(proxy->Port(), LoopbackEndPoint(443), {}),
                  "system_error: " + boost::system::error_code(boost::asio::error::eof).message());
    }
    {
        SCOPED_TRACE("never answers");
        auto proxy = CannedProxy("");
        EXPECT_EQ(Open(proxy->Port(), LoopbackEndPoint(443), {}, 100ms),
                  "system_error: " + boost::system::error_code(boost::asio::error::timed_out).message());
    }
}

TEST_F(Tunnel, ThroughTinyproxyToATlsPeer) {
    TestPeer target(TestPeer::Options{true, "server", root.Root(), root.Root() / "peer.log"});
    TinyProxy proxy(root.Root(), target.Port(), true);
    {
        // What the tunnel reads from tinyproxy when it grants the tunnel.
        TcpSocket raw;
        auto endpoint = LoopbackEndPoint(proxy.Port());
        raw.Connect(endpoint);
        SocketStream stream(raw);
        stream.Write("CONNECT 127.0.0.1:" + std::to_string(target.Port()) +
                     " HTTP/1.1\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
        EXPECT_EQ(stream.ReadUntil("\r\n").rfind("HTTP/1.0 200 Connection established\r\n", 0), 0u);
    }

    TcpSocket socket;
    auto proxyEndpoint = LoopbackEndPoint(proxy.Port());
    socket.Connect(proxyEndpoint);
    SocketStream plain(socket);
    ProxyInfo credentials{"user", "pass"};
    ProxyTunnel(plain, credentials).CreateTunnel(LoopbackEndPoint(target.Port()));

    // The socket's Connect went to the proxy: the host to verify is named for the handshake.
    SslSocket tls(socket);
    tls.SetHostName("localhost");
    ASSERT_NO_THROW(tls.HandShake());
    SocketStream stream(tls);
    ASSERT_TRUE(stream.Write("GET /body=through-the-tunnel HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    const std::string head = stream.ReadUntil("\r\n\r\n");
    EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
    std::smatch length;
    ASSERT_TRUE(std::regex_search(head, length, std::regex("Content-Length: (\\d+)")));
    boost::asio::streambuf body;
    while (body.size() < std::stoul(length[1])) stream.Read(body);
    EXPECT_EQ(BufferText(body), "through-the-tunnel");
    EXPECT_EQ(target.Requests().size(), 1u);
}

TEST_F(Tunnel, TinyproxyRefusals) {
    TestPeer target(TestPeer::Options{true, "server", root.Root(), root.Root() / "peer.log"});
    TinyProxy proxy(root.Root(), target.Port(), true);
    EXPECT_EQ(Open(proxy.Port(), LoopbackEndPoint(target.Port()), {}),
              "Tunnel could not be created. Authentication needed");
    EXPECT_EQ(Open(proxy.Port(), LoopbackEndPoint(target.Port()), {"user", "wrong"}), "Tunnel could not be created");
    EXPECT_EQ(Open(proxy.Port(), LoopbackEndPoint(FreeLoopbackPort()), {"user", "pass"}),
              "Tunnel could not be created");
    EXPECT_EQ(Open(proxy.Port(), LoopbackEndPoint(target.Port()), {"user", "pass"}), "no error");
    EXPECT_TRUE(target.Requests().empty());
}

TEST_F(Tunnel, StreamCloseShutsDownOnlyAnOwnedSocket) {
    std::promise<void> peerSawEnd;
    LoopbackPeer referencedPeer([](tcp::socket& socket, LoopbackPeer& self) {
        self.Record(LoopbackPeer::ReadHead(socket));
        LoopbackPeer::Hold(socket);
    });
    TcpSocket referenced;
    auto endpoint = LoopbackEndPoint(referencedPeer.Port());
    referenced.Connect(endpoint);
    {
        SocketStream stream(referenced);
        stream.Close();
    }
    EXPECT_TRUE(referenced.IsConnected());
    SocketStream again(referenced);
    EXPECT_TRUE(again.Write("still open\r\n\r\n"));
    EXPECT_TRUE(WaitFor([&] { return referencedPeer.Received() == "still open\r\n\r\n"; }));

    LoopbackPeer ownedPeer([&](tcp::socket& socket, LoopbackPeer&) {
        LoopbackPeer::Hold(socket);
        peerSawEnd.set_value();
    });
    std::unique_ptr<ISocket> owned = std::make_unique<TcpSocket>();
    auto ownedEndpoint = LoopbackEndPoint(ownedPeer.Port());
    owned->Connect(ownedEndpoint);
    ISocket* raw = owned.get();
    SocketStream stream(owned);
    EXPECT_EQ(owned, nullptr);
    stream.Close();
    EXPECT_FALSE(raw->IsConnected());
    EXPECT_EQ(peerSawEnd.get_future().wait_for(5s), std::future_status::ready);
}

TEST_F(Tunnel, BytesAfterTheDelimiterComeFirstOnTheNextRead) {
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) {
        LoopbackPeer::WriteText(socket, "HEAD\r\n\r\nA\r\nB\r\nextra");
        LoopbackPeer::Hold(socket);
    });
    TcpSocket socket;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    SocketStream stream(socket);
    EXPECT_EQ(stream.ReadUntil("\r\n\r\n"), "HEAD\r\n\r\n");
    EXPECT_EQ(stream.ReadUntil("\r\n"), "A\r\n");

    std::promise<std::string> line;
    stream.ReadUntilAsync(
        [&](AsyncResult& result, IStream&, std::string text) { line.set_value(result.success ? text : "failed"); },
        "\r\n");
    EXPECT_EQ(line.get_future().get(), "B\r\n");

    boost::asio::streambuf rest;
    while (rest.size() < 5) stream.Read(rest);
    EXPECT_EQ(BufferText(rest), "extra");
}
