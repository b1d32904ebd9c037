// The cutting and parsing the hub client does with one received WebSocket message: 10,000 small hub
// messages, and 1,000 of 4 KiB, beside a bare loop that cuts the same buffer at each separator and
// parses each text with nlohmann-json.
#include "Base/Common/IO/Hub/WebSocketManager.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Korvel::Common::IO::WebSocketManager;

// {"arguments":[{"data":"<filler>", ...}],"target":"ReceiveMessage","type":1} of about `size` bytes.
std::string HubMessage(std::size_t index, std::size_t size) {
    std::string text = R"({"arguments":[{"data":")";
    const std::string tail = R"(","messageType":31,"source":{"identifier":"s)" + std::to_string(index) +
                             R"(","name":"n","tenant":"0"}}],"target":"ReceiveMessage","type":1})";
    const std::size_t fill = size > text.size() + tail.size() ? size - text.size() - tail.size() : 1;
    text.append(fill, 'x');
    return text + tail;
}

struct Corpus {
    std::string message;  // the hub messages, each followed by the separator
};

const Corpus& CorpusOf(std::size_t count, std::size_t size) {
    static std::vector<std::pair<std::pair<std::size_t, std::size_t>, Corpus>> cache;
    for (const auto& entry : cache)
        if (entry.first == std::make_pair(count, size)) return entry.second;
    Corpus corpus;
    for (std::size_t i = 0; i < count; ++i) {
        corpus.message += HubMessage(i, size);
        corpus.message.push_back(WebSocketManager::RECORD_SEPARATOR);
    }
    cache.emplace_back(std::make_pair(count, size), std::move(corpus));
    return cache.back().second;
}

void Cut(benchmark::State& state) {
    const auto& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::string buffer = corpus.message;
        std::vector<nlohmann::json> messages;
        WebSocketManager::CutHubMessages(buffer, messages);
        benchmark::DoNotOptimize(messages.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.message.size()));
}

// The reference does the same work on the same bytes: the copy of the received message, the search
// for each separator, a parse of each text in place and the removal of the consumed front.
void BareParse(benchmark::State& state) {
    const auto& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::string buffer = corpus.message;
        std::vector<nlohmann::json> messages;
        std::size_t start = 0;
        while (const void* found =
                   std::memchr(buffer.data() + start, WebSocketManager::RECORD_SEPARATOR, buffer.size() - start)) {
            const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
            const std::string_view text(buffer.data() + start, end - start);
            if (!text.empty()) messages.push_back(nlohmann::json::parse(text));
            start = end + 1;
        }
        buffer.erase(0, start);
        benchmark::DoNotOptimize(messages.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.message.size()));
}

BENCHMARK(Cut)->Args({10000, 100})->Args({1000, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BareParse)->Args({10000, 100})->Args({1000, 4096})->Unit(benchmark::kMillisecond);

std::uint64_t Once() {
    const auto& corpus = CorpusOf(10000, 100);
    std::string buffer = corpus.message;
    std::vector<nlohmann::json> messages;
    WebSocketManager::CutHubMessages(buffer, messages);
    return corpus.message.size();
}

}  // namespace

int main(int argc, char** argv) { return Korvel::Bench::RunOnceOrBenchmarks(argc, argv, Once); }
