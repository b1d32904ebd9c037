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

int main(int argc, char** argv) {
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
