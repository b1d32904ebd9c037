// Download of one large file from a loopback HTTPS peer by the file downloader.
// KORVEL_BENCH_URL names the file, KORVEL_BENCH_DIR the download folder.
// "--once" runs a single download (for peak-memory measurement); otherwise Google Benchmark runs.
#include "Base/Common/IO/HttpDownloader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        std::cerr << name << " is not set\n";
        std::exit(2);
    }
    return value;
}

std::uint64_t DownloadOnce() {
    Korvel::Common::DownloadFileRequestInfo request;
    request.Id = 1;
    request.Type = Korvel::Common::DownloadFileType::Policy;
    request.Path = Env("KORVEL_BENCH_DIR");
    Korvel::Common::IO::HttpDownloader downloader(request);
    const auto path = downloader.DownloadFile(Env("KORVEL_BENCH_URL"), "1.Download3", {});
    const auto size = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return size;
}

void BM_DownloadFile(benchmark::State& state) {
    std::uint64_t bytes = 0;
    for (auto _ : state) bytes += DownloadOnce();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DownloadFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        const auto start = std::chrono::steady_clock::now();
        const auto size = DownloadOnce();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::cout << size << " bytes in " << took.count() << " s\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
