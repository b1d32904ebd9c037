// Download of one large file from a loopback HTTPS peer by the file downloader.
// KORVEL_BENCH_URL names the file, KORVEL_BENCH_DIR the download folder.
// "--once" runs a single download (for peak-memory measurement); otherwise Google Benchmark runs.
#include "Base/Common/IO/HttpDownloader.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

std::uint64_t DownloadOnce() {
    Korvel::Common::DownloadFileRequestInfo request;
    request.id = 1;
    request.type = Korvel::Common::DownloadFileType::Policy;
    request.path = Korvel::Bench::RequiredEnv("KORVEL_BENCH_DIR");
    Korvel::Common::IO::HttpDownloader downloader(request);
    const auto path = downloader.DownloadFile(Korvel::Bench::RequiredEnv("KORVEL_BENCH_URL"), "1.Download3", {});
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

int main(int argc, char** argv) { return Korvel::Bench::RunOnceOrBenchmarks(argc, argv, DownloadOnce); }
