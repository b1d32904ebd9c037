// The local HTTPS server under load: a bounded loop of fresh TLS connections, one request each
// (the server answers one request per connection). "--serve" only runs the server and prints its
// port, so outside clients (curl) can be measured against it.
#include "Base/Common/IO/HTTP/HttpClient.h"
#include "Base/Common/IO/HTTP/HttpServerController.h"
#include "Base/Common/IO/HTTP/SSLCertificateGenerator.h"
#include "Base/Common/Util/Paths.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <thread>

namespace http = boost::beast::http;
using namespace Korvel::Common::IO::HTTP;

namespace {

std::unique_ptr<HttpServerController> StartServer() {
    auto server = std::make_unique<HttpServerController>(0, true, true);
    server->RegisterHandler(http::verb::get, "/ping", [](const HttpRequest&, HttpResponse& response, const auto&) {
        response.result(http::status::ok);
        response.set(http::field::content_type, "text/plain");
        response.body() = "pong";
    });
    server->RunAsync();
    return server;
}

void BM_HttpsRequest(benchmark::State& state) {
    auto server = StartServer();
    const auto certificate = (Korvel::Common::Paths::ExecutablePath() / CERTIFICATE_SSL_FILE).string();
    HttpClient<true> client("127.0.0.1", server->Port(), std::chrono::milliseconds(10000), certificate);
    for (auto _ : state) {
        auto response = client.SendRequest("/ping", http::verb::get, "", JSON);
        benchmark::DoNotOptimize(response);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HttpsRequest)->Unit(benchmark::kMicrosecond)->Iterations(500)->UseRealTime();

}  // namespace

// A minimal synchronous Beast TLS server with the same key and certificate, for comparison.
int ServeMinimal(int seconds) {
    namespace asio = boost::asio;
    const auto folder = Korvel::Common::Paths::ExecutablePath();
    asio::io_context context;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    tls.use_certificate_chain_file((folder / CERTIFICATE_SSL_FILE).string());
    tls.use_private_key_file((folder / PRIVATE_SSL_FILE).string(), asio::ssl::context::pem);
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address("127.0.0.1"), 0});
    std::cout << acceptor.local_endpoint().port() << std::endl;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        asio::ssl::stream<asio::ip::tcp::socket> stream(acceptor.accept(), tls);
        boost::beast::error_code error;
        stream.handshake(asio::ssl::stream_base::server, error);
        if (error) continue;
        boost::beast::flat_buffer buffer;
        HttpRequest request;
        http::read(stream, buffer, request, error);
        if (error) continue;
        HttpResponse response{http::status::ok, request.version()};
        response.set(http::field::server, "Beast");
        response.keep_alive(false);
        response.body() = "pong";
        response.prepare_payload();
        http::write(stream, response, error);
        stream.next_layer().shutdown(asio::ip::tcp::socket::shutdown_send, error);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--serve-minimal") == 0)
        return ServeMinimal(argc > 2 ? std::atoi(argv[2]) : 60);
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) {
        auto server = StartServer();
        std::cout << server->Port() << std::endl;
        std::this_thread::sleep_for(std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 60));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
