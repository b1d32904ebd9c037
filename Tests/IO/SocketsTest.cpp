#include "Base/Common/IO/IOService.h"
#include "Base/Common/IO/Sockets/SslSocket.h"
#include "Base/Common/IO/Sockets/TcpSocket.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/LoopbackPeer.h"
#include "Tests/IO/TestPeer.h"

#include <utility>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>

using namespace std::chrono_literals;
using namespace Korvel::Common;
using namespace Korvel::Common::IO;
using namespace Korvel::Testing;
using tcp = boost::asio::ip::tcp;

namespace {

/// The error code a call throws; clear when it returns.
boost::system::error_code CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const boost::system::system_error& error) {
        return error.code();
    }
    return {};
}

class Sockets : public ::testing::Test {
protected:
    void SetUp() override { root.UseHostClock(); }
    TestRoot root;
};

}  // namespace

TEST_F(Sockets, ConnectMarksTheSocketConnectedAndAlive) {
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) { LoopbackPeer::Hold(socket); });
    TcpSocket socket;
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_FALSE(socket.IsAlive());
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    EXPECT_TRUE(socket.IsConnected());
    EXPECT_TRUE(socket.IsAlive());
    EXPECT_TRUE(endpoint.resolved);
    EXPECT_EQ(socket.GetRemoteAddress().port, std::to_string(peer.Port()));
    EXPECT_FALSE(socket.GetRemoteAddress().resolved);
}

TEST_F(Sockets, ConnectToADestinationOtherThanLoopbackIsRefusedBeforeResolving) {
    TcpSocket socket;
    TcpEndPoint endpoint;
    endpoint.host = "192.0.2.1";
    endpoint.port = "80";
    EXPECT_EQ(CodeOf([&] { socket.Connect(endpoint); }), boost::system::errc::permission_denied);
    EXPECT_FALSE(endpoint.resolved);
    EXPECT_FALSE(socket.IsConnected());
}

TEST_F(Sockets, ReceiveFromAClosedPeerThrowsEndOfFileAndClearsAlive) {
    LoopbackPeer peer([](tcp::socket&, LoopbackPeer&) {});
    TcpSocket socket;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    boost::asio::streambuf buffer;
    EXPECT_EQ(CodeOf([&] { socket.Receive(buffer); }), boost::asio::error::eof);
    EXPECT_FALSE(socket.IsAlive());
    EXPECT_TRUE(socket.IsConnected());
}

TEST_F(Sockets, TheWatchdogEndsABlockingReceiveOnASilentPeer) {
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) { LoopbackPeer::Hold(socket); });
    TcpSocket socket;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    auto limit = 100ms;
    socket.SetTimeout(limit);
    boost::asio::streambuf buffer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CodeOf([&] { socket.Receive(buffer); }), boost::asio::error::timed_out);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
}

TEST_F(Sockets, AnAcceptedSocketStartsWithItsFlagsClearAndItsWatchdogStillWorks) {
    TcpSocket listener;
    auto endpoint = LoopbackEndPoint(FreeLoopbackPort());
    listener.Bind(endpoint);
    EXPECT_TRUE(listener.IsBound());
    EXPECT_TRUE(listener.IsAlive());
    EXPECT_FALSE(listener.IsConnected());

    boost::asio::io_context context;
    tcp::socket client(context);
    client.connect(endpoint.address);
    auto accepted = listener.Accept();
    ASSERT_NE(accepted, nullptr);
    EXPECT_FALSE(accepted->IsAlive());
    EXPECT_FALSE(accepted->IsConnected());
    EXPECT_FALSE(accepted->IsBound());

    auto limit = 100ms;
    accepted->SetTimeout(limit);
    boost::asio::streambuf buffer;
    EXPECT_EQ(CodeOf([&] { accepted->Receive(buffer); }), boost::asio::error::timed_out);
}

TEST_F(Sockets, TheWatchdogEndsABlockingAccept) {
    TcpSocket listener;
    auto endpoint = LoopbackEndPoint(FreeLoopbackPort());
    listener.Bind(endpoint);
    auto limit = 100ms;
    listener.SetTimeout(limit);
    EXPECT_EQ(CodeOf([&] { listener.Accept(); }), boost::asio::error::timed_out);
}

TEST_F(Sockets, SendWritesTheWholeBufferAndShutDownOfTheReceivingSideStillSends) {
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer& self) { self.Record(LoopbackPeer::ReadHead(socket)); });
    TcpSocket socket;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    socket.ShutDown(SocketShutdownType::Receive);
    boost::asio::streambuf buffer;
    std::ostream(&buffer) << "hello\r\n\r\n";
    EXPECT_EQ(socket.Send(buffer), 9u);
    EXPECT_EQ(buffer.size(), 0u);
    ASSERT_TRUE(WaitFor([&] { return peer.Received() == "hello\r\n\r\n"; }));
}

TEST_F(Sockets, ReadUntilCountsThroughTheDelimiterAndKeepsTheRest) {
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) {
        LoopbackPeer::WriteText(socket, "HEAD\r\n\r\nextra");
        LoopbackPeer::Hold(socket);
    });
    TcpSocket socket;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    boost::asio::streambuf buffer;
    // The peer's single write may arrive in pieces; the count is always through the delimiter.
    EXPECT_EQ(socket.ReadUntil(buffer, "\r\n\r\n"), 8u);
    while (buffer.size() < 13) socket.Receive(buffer);
    EXPECT_EQ(BufferText(buffer), "HEAD\r\n\r\nextra");
}

TEST_F(Sockets, OneReceiveTakesAtMostItsRoomWhileAFastPeerKeepsSending) {
    // A call that kept reading as long as bytes kept arriving would grow the buffer without bound.
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) {
        const std::string block(1 << 20, 'x');
        boost::system::error_code ignored;
        for (int i = 0; i < 16 && !ignored; ++i) boost::asio::write(socket, boost::asio::buffer(block), ignored);
    });
    TcpSocket socket;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.Connect(endpoint);
    ASSERT_TRUE(WaitFor([&] { return socket.GetLowLevelSock().available() > 0; }));
    std::size_t total = 0;
    for (int call = 0; call < 32; ++call) {
        boost::asio::streambuf buffer;
        const std::size_t bytes = socket.Receive(buffer);
        EXPECT_LE(bytes, RECEIVE_ROOM);
        EXPECT_EQ(buffer.size(), bytes);
        total += bytes;
    }
    EXPECT_GT(total, 0u);
}

TEST_F(Sockets, CloseOnAFreshSocketOnlyClearsTheFlags) {
    TcpSocket socket;
    EXPECT_NO_THROW(socket.Close());
    EXPECT_FALSE(socket.IsAlive());
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_FALSE(socket.IsBound());
}

TEST_F(Sockets, ASocketWithoutAServiceCompletesOnItsOwnServicesWorker) {
    LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) {
        LoopbackPeer::WriteText(socket, "x");
        LoopbackPeer::Hold(socket);
    });
    TcpSocket socket;
    std::promise<std::thread::id> worker;
    socket.GetService()->Post([&] { worker.set_value(std::this_thread::get_id()); });
    const auto workerId = worker.get_future().get();
    EXPECT_NE(workerId, std::this_thread::get_id());

    std::promise<std::pair<bool, std::thread::id>> connected;
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket.ConnectAsync(
        [&](AsyncResult& result, ISocket& self) {
            connected.set_value({result.success && self.IsConnected() && self.IsAlive(), std::this_thread::get_id()});
        },
        endpoint);
    const auto [success, connectThread] = connected.get_future().get();
    EXPECT_TRUE(success);
    EXPECT_EQ(connectThread, workerId);

    boost::asio::streambuf buffer;
    std::promise<std::size_t> received;
    socket.ReceiveAsync(
        [&](AsyncResult& result, ISocket&, std::size_t bytes) {
            received.set_value(result.success && std::this_thread::get_id() == workerId ? bytes : 0);
        },
        buffer);
    EXPECT_EQ(received.get_future().get(), 1u);
    EXPECT_EQ(BufferText(buffer), "x");
}

TEST_F(Sockets, AnAcceptWaitingOnAClosedAcceptorFailsAndStillHandsOverASocket) {
    TcpSocket listener;
    auto endpoint = LoopbackEndPoint(FreeLoopbackPort());
    listener.Bind(endpoint);
    std::promise<std::pair<bool, bool>> outcome;
    listener.AcceptAsync([&](AsyncResult& result, ISocket&, std::unique_ptr<ISocket> accepted) {
        outcome.set_value({result.success, accepted != nullptr});
    });
    // Closed on the service's worker, as a completion of the socket would.
    listener.GetService()->Post([&] { listener.Close(); });
    const auto [success, handedOver] = outcome.get_future().get();
    EXPECT_FALSE(success);
    EXPECT_TRUE(handedOver);
}

TEST_F(Sockets, DestroyingASocketWhosePeerHasGoneThrowsNothing) {
    LoopbackPeer peer([](tcp::socket&, LoopbackPeer&) {});
    auto socket = std::make_unique<TcpSocket>();
    auto endpoint = LoopbackEndPoint(peer.Port());
    socket->Connect(endpoint);
    boost::asio::streambuf buffer;
    CodeOf([&] { socket->Receive(buffer); });
    EXPECT_NO_THROW(socket.reset());
}

TEST_F(Sockets, APendingCompletionOfADestroyedSocketDropsItsCallback) {
    for (const bool sharedService : {true, false}) {
        SCOPED_TRACE(sharedService ? "given service" : "own service");
        LoopbackPeer peer([](tcp::socket& socket, LoopbackPeer&) { LoopbackPeer::Hold(socket); });
        auto service = std::make_shared<IOService>();
        service->Start();
        auto socket = std::make_unique<TcpSocket>(sharedService ? service : nullptr);
        auto endpoint = LoopbackEndPoint(peer.Port());
        socket->Connect(endpoint);
        std::atomic<int> calls{0};
        boost::asio::streambuf buffer;
        socket->ReceiveAsync([&](AsyncResult&, ISocket&, std::size_t) { ++calls; }, buffer);
        socket.reset();
        // The destructor's cancel completes the read on the worker; a task queued after it runs later.
        std::promise<void> drained;
        service->Post([&] { drained.set_value(); });
        drained.get_future().wait();
        EXPECT_EQ(calls.load(), 0);
    }
}

// TLS against the python peer presenting each certificate of the test PKI.
struct HandshakeCase {
    const char* certificate;
    bool succeeds;
};

class SslHandshake : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(SslHandshake, ChecksChainAndHostName) {
    TestRoot root;
    root.UseHostClock();
    TestPeer peer(TestPeer::Options{true, GetParam().certificate, root.Root(), root.Root() / "peer.log"});
    std::unique_ptr<ISocket> inner = std::make_unique<TcpSocket>();
    SslSocket socket(inner);
    EXPECT_EQ(inner, nullptr);
    auto endpoint = LoopbackEndPoint(peer.Port(), "localhost");
    socket.Connect(endpoint);
    EXPECT_FALSE(socket.IsAlive());
    const auto error = CodeOf([&] { socket.HandShake(); });
    EXPECT_EQ(!error, GetParam().succeeds) << error.message();
    EXPECT_EQ(socket.IsAlive(), GetParam().succeeds);
    if (!GetParam().succeeds) return;

    boost::asio::streambuf request;
    std::ostream(&request) << "GET /body=tls-ok HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    socket.Send(request);
    boost::asio::streambuf answer;
    socket.ReadUntil(answer, "\r\n\r\n");
    EXPECT_EQ(BufferText(answer).rfind("HTTP/1.1 200", 0), 0u);
    socket.Close();
    EXPECT_FALSE(socket.IsAlive());
}

INSTANTIATE_TEST_SUITE_P(TestPki, SslHandshake,
                         ::testing::Values(HandshakeCase{"server", true}, HandshakeCase{"wronghost", false},
                                           HandshakeCase{"selfsigned", false}, HandshakeCase{"expired", false}),
                         [](const auto& info) { return std::string(info.param.certificate); });

TEST(SslSocketHost, AHandshakeWithoutAHostToCheckIsRefused) {
    TestRoot root;
    root.UseHostClock();
    TestPeer peer(TestPeer::Options{true, "server", root.Root(), root.Root() / "peer.log"});
    TcpSocket inner;
    auto endpoint = LoopbackEndPoint(peer.Port());
    inner.Connect(endpoint);
    SslSocket socket(inner);
    EXPECT_EQ(CodeOf([&] { socket.HandShake(); }), boost::system::errc::invalid_argument);
    EXPECT_FALSE(socket.IsAlive());
    // Named afterwards, the same connection verifies.
    socket.SetHostName("127.0.0.1");
    EXPECT_EQ(CodeOf([&] { socket.HandShake(); }), boost::system::error_code());
}
