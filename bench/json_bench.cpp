// json::JSON parse and dump of 1, 20 and 100 MB documents (arrays of file-like records) beside
// nlohmann-json on the same text. `json_bench --peak=korvel|nlohmann --mb=N` instead parses and
// dumps once and prints the peak resident memory in KiB, for the comparison script.
#include "Base/Common/DataAccess/JSON.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// A document of about `megabytes` MB: {"files":[{record}, ...]} as a file harvest writes it.
std::string MakeDocument(std::size_t megabytes) {
    std::string text = "{\"device\":\"testhost\",\"files\":[";
    const std::size_t target = megabytes * 1000 * 1000;
    text.reserve(target + 4096);  // no reallocation peak before the measured work
    for (std::size_t i = 0; text.size() < target; ++i) {
        if (i > 0) text += ',';
        text += "{\"name\":\"report-" + std::to_string(i) +
                ".docx\",\"path\":\"/Users/alice/Documents/Projekt \\u00e9t\\u00e9/" + std::to_string(i % 97) +
                "/report-" + std::to_string(i) + ".docx\",\"size\":" + std::to_string(1000 + i * 37 % 100000) +
                ",\"modified\":" + std::to_string(1714979289 + i) + ",\"ratio\":" + std::to_string((i % 1000) / 7.0) +
                ",\"hidden\":" + (i % 5 == 0 ? "true" : "false") + ",\"owner\":null,\"tags\":[\"work\",\"2024\"," +
                std::to_string(i % 13) + "]}";
    }
    text += "]}";
    return text;
}

const std::string& Document(std::size_t megabytes) {
    static std::map<std::size_t, std::string> cache;
    auto& text = cache[megabytes];
    if (text.empty()) text = MakeDocument(megabytes);
    return text;
}

void KorvelLoad(benchmark::State& state) {
    const auto& text = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(json::JSON::Load(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void KorvelDump(benchmark::State& state) {
    const auto value = json::JSON::Load(Document(static_cast<std::size_t>(state.range(0))));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = value.strUgly();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void NlohmannParse(benchmark::State& state) {
    const auto& text = Document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void NlohmannDump(benchmark::State& state) {
    const auto value = nlohmann::json::parse(Document(static_cast<std::size_t>(state.range(0))));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = value.dump();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

#define KORVEL_JSON_SIZES ->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(0.5)
BENCHMARK(KorvelLoad) KORVEL_JSON_SIZES;
BENCHMARK(NlohmannParse) KORVEL_JSON_SIZES;
BENCHMARK(KorvelDump) KORVEL_JSON_SIZES;
BENCHMARK(NlohmannDump) KORVEL_JSON_SIZES;

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Peak(const std::string& library, std::size_t megabytes) {
    const std::string text = MakeDocument(megabytes);
    const long before = PeakKiB();
    std::size_t dumped = 0;
    if (library == "korvel") {
        const auto value = json::JSON::Load(text);
        dumped = value.strUgly().size();
    } else {
        const auto value = nlohmann::json::parse(text);
        dumped = value.dump().size();
    }
    std::printf("%s %zu MB: text %zu bytes, dump %zu bytes, peak above the text %ld KiB\n", library.c_str(), megabytes,
                text.size(), dumped, PeakKiB() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--peak=", 7) == 0 && std::strncmp(argv[2], "--mb=", 5) == 0)
        return Peak(argv[1] + 7, static_cast<std::size_t>(std::stoul(argv[2] + 5)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
