// The incremental comparison of two full documents already in memory (the pairs that
// inventory_diff_generate.py writes into KORVEL_DIFF_DIR as N-previous.json and N-current.json,
// for N = 5,000 and 50,000 installed applications). Only GenerateIncrementalInventoryTabulo is
// timed: the copies of the documents that the comparison takes over are made with the timer stopped.
#include "Modules/TABULO/IncrementalInventory/TabuloIncrementalInventory.h"
#include "bench/BenchMain.h"

#include <boost/property_tree/json_parser.hpp>

#include <map>
#include <memory>
#include <string>

namespace {

using Korvel::Tabulo::InventoryTabuloInfo;

const InventoryTabuloInfo& Document(std::int64_t count, const char* side) {
    static std::map<std::string, InventoryTabuloInfo> cache;
    const std::string path =
        Korvel::Bench::RequiredEnv("KORVEL_DIFF_DIR") + "/" + std::to_string(count) + "-" + side + ".json";
    auto found = cache.find(path);
    if (found == cache.end()) {
        boost::property_tree::ptree tree;
        boost::property_tree::read_json(path, tree);
        found = cache.emplace(path, InventoryTabuloInfo(tree)).first;
    }
    return found->second;
}

void Compare(benchmark::State& state) {
    const auto& previous = Document(state.range(0), "previous");
    const auto& current = Document(state.range(0), "current");
    for (auto _ : state) {
        state.PauseTiming();
        auto comparison = std::make_unique<Korvel::Tabulo::TabuloIncrementalInventory>(
            std::make_unique<InventoryTabuloInfo>(previous), std::make_unique<InventoryTabuloInfo>(current));
        state.ResumeTiming();
        auto result = comparison->GenerateIncrementalInventoryTabulo();
        benchmark::DoNotOptimize(result.get());
        state.PauseTiming();
        // Releasing the documents and the result is not the comparison's work.
        result.reset();
        comparison.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(Compare)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
