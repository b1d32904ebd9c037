// One large HTTPS download through an HTTP proxy: TcpSocket to the proxy, ProxyTunnel::CreateTunnel,
// then SslSocket over the tunnel and SocketStream::Read until the source closes.
// KORVEL_BENCH_PROXY_PORT: the proxy on 127.0.0.1; KORVEL_BENCH_TARGET_PORT: the HTTPS source on
// 127.0.0.1; KORVEL_BENCH_PATH: the path to GET. "--once" runs a single download; otherwise Google
// Benchmark runs. KORVEL_BENCH_TIMEOUT_MS sets the TLS socket's time-out.
#include "Base/Common/IO/Protocol/ProxyTunnel.h"
#include "Base/Common/IO/Sockets/SslSocket.h"
#include "Base/Common/IO/Sockets/TcpSocket.h"
#include "Base/Common/IO/Stream/SocketStream.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <boost/system/system_error.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace {

using namespace Korvel::Common;
using namespace Korvel::Common::IO;

/// Body bytes received (everything after the header block).
std::uint64_t DownloadOnce() {
    TcpSocket socket;
    TcpEndPoint proxy;
    proxy.host = "127.0.0.1";
    proxy.port = Korvel::Bench::RequiredEnv("KORVEL_BENCH_PROXY_PORT");
    socket.Connect(proxy);
    Stream::SocketStream plain(socket);
    ProxyInfo credentials{"user", "pass"};
    TcpEndPoint target;
    target.host = "127.0.0.1";
    target.port = Korvel::Bench::RequiredEnv("KORVEL_BENCH_TARGET_PORT");
    Protocol::ProxyTunnel(plain, credentials).CreateTunnel(target);

    SslSocket tls(socket);
    // KORVEL_BENCH_TIMEOUT_MS=0 arms no watchdog: the per-call cost of the watchdog shows as the difference.
    if (const char* timeout = std::getenv("KORVEL_BENCH_TIMEOUT_MS")) {
        std::chrono::milliseconds limit(std::atol(timeout));
        tls.SetTimeout(limit);
    }
    tls.SetHostName(target.host);
    tls.HandShake();
    Stream::SocketStream stream(tls);
    stream.Write("GET " + Korvel::Bench::RequiredEnv("KORVEL_BENCH_PATH") + " HTTP/1.0\r\n\r\n");
    stream.ReadUntil("\r\n\r\n");
    boost::asio::streambuf buffer;
    std::uint64_t total = 0;
    try {
        for (;;) {
            total += stream.Read(buffer);
            buffer.consume(buffer.size());
        }
    } catch (const boost::system::system_error&) {
        // The source ends the body by closing the connection.
    }
    return total;
}

void BM_TunnelledDownload(benchmark::State& state) {
    std::uint64_t bytes = 0;
    for (auto _ : state) bytes += DownloadOnce();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_TunnelledDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return Korvel::Bench::RunOnceOrBenchmarks(argc, argv, DownloadOnce); }
