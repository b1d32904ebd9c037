#pragma once
// What every benchmark program shares: its settings from the environment the bench script sets, and a
// main that runs one round alone ("--once", for the scripts' wall-time and peak-memory figures) or
// the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace Korvel::Bench {

/// The value of a setting the bench script must give; ends the program with status 2 without it.
inline std::string RequiredEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        std::cerr << name << " is not set\n";
        std::exit(2);
    }
    return value;
}

/// "--once": one round of `once` (it returns the bytes it moved), timed; otherwise the registered cases.
inline int RunOnceOrBenchmarks(int argc, char** argv, std::uint64_t (*once)()) {
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        const auto start = std::chrono::steady_clock::now();
        const auto size = once();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::cout << size << " bytes in " << took.count() << " s\n";
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace Korvel::Bench
