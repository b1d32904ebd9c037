// The processor-serial road without SMBIOS on a device-tree dump as "ioreg -a" prints it: the
// conversion of the property list into a tree (root "plist") and the depth-first search for
// "unique-chip-id", then the chip id's printable bytes.
//   KORVEL_BENCH_DEVICE_TREE=FILE device_tree_bench           Google Benchmark of both steps
//   KORVEL_BENCH_DEVICE_TREE=FILE device_tree_bench --peak    one round: the chip id, the times of
//                                                             both steps and the peak resident memory
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Security/Base64Coder.h"
#include "bench/BenchMain.h"

#include <boost/property_tree/ptree.hpp>

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace {

namespace pt = boost::property_tree;
using Korvel::Common::MacXMLToJSONParser;

const std::string& Dump() {
    static const std::string dump = [] {
        std::ifstream in(Korvel::Bench::RequiredEnv("KORVEL_BENCH_DEVICE_TREE"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    return dump;
}

pt::ptree Convert(const std::string& dump) {
    pt::ptree tree;
    MacXMLToJSONParser parser(dump, tree);
    parser.Parse("plist");
    return tree;
}

std::string ChipId(pt::ptree& tree) {
    const auto node = MacXMLToJSONParser::SearchNode(tree, "unique-chip-id");
    std::string printable;
    if (node)
        for (const auto& piece : Korvel::Common::Base64Coder::DecodeStringBytes(node->data())) printable += piece;
    return printable;
}

void Conversion(benchmark::State& state) {
    const std::string& dump = Dump();
    for (auto _ : state) benchmark::DoNotOptimize(Convert(dump));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dump.size()));
}
BENCHMARK(Conversion)->Unit(benchmark::kMillisecond);

void Search(benchmark::State& state) {
    pt::ptree tree = Convert(Dump());
    for (auto _ : state) benchmark::DoNotOptimize(ChipId(tree));
}
BENCHMARK(Search)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--peak") {
        const std::string& dump = Dump();
        const auto start = std::chrono::steady_clock::now();
        pt::ptree tree = Convert(dump);
        const auto converted = std::chrono::steady_clock::now();
        const std::string chip = ChipId(tree);
        const auto found = std::chrono::steady_clock::now();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::cout << "chip " << chip << " convert_ms "
                  << std::chrono::duration<double, std::milli>(converted - start).count() << " search_ms "
                  << std::chrono::duration<double, std::milli>(found - converted).count() << " peak_kib "
                  << usage.ru_maxrss << '\n';
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
