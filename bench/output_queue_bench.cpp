// The persistent queue of process messages ("OUTPUT_MQ") on a real database file in WAL mode:
// 10,000 Enqueue calls, then for each message Top(false) and the delete of its row, one transaction
// per statement as the flush does it. KORVEL_BENCH_DIR names the folder of the database.
// "--once" runs one cycle on a fresh file and prints "enqueue_ms", "drain_ms" and "total_ms"
// (bench/output_queue.sh sets them beside the sqlite3 tool); otherwise Google Benchmark runs.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/CommunicationSystem/DataAccess/OutputQueue.h"
#include "CORE/DataAccess/DataBase.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

constexpr std::uint32_t MESSAGES = 10000;

// A task status as the core queues it: a short JSON text.
Korvel::Common::ProcessMessageRequest Message(std::uint32_t number) {
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = 507;
    request.applicationCode = 0;
    request.message = WxStringFromStdString(R"({"requestId":)" + std::to_string(number) +
                                            R"(,"status":2,"result":"Task finished","taskName":"Register now"})");
    return request;
}

struct Timings {
    double enqueueMs = 0;
    double drainMs = 0;
};

// One cycle on a fresh database file: the table is made by the queue itself.
Timings Cycle() {
    const std::filesystem::path folder = Korvel::Bench::RequiredEnv("KORVEL_BENCH_DIR");
    const auto file = folder / "queue.sqlite3";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    Korvel::Common::V2::DataBase::OpenDataBase(file.string());
    auto database = std::make_shared<Korvel::CORE::DataBase>(file.string());
    if (!database->Open() || !database->ChangeJournalMode()) throw std::runtime_error("cannot open " + file.string());
    Timings timings;
    {
        Korvel::CORE::OutputQueue queue(database);
        const auto clock = Korvel::Common::Platform::HostServices().clock;
        auto start = clock->SteadyNow();
        for (std::uint32_t number = 1; number <= MESSAGES; ++number)
            if (!queue.Enqueue(Message(number))) throw std::runtime_error("enqueue failed");
        auto end = clock->SteadyNow();
        timings.enqueueMs = std::chrono::duration<double, std::milli>(end - start).count();
        start = end;
        // Rows take the ids 1..N in order on a fresh table.
        for (std::uint64_t id = 1; id <= MESSAGES; ++id) {
            if (!queue.Top(false)) throw std::runtime_error("the queue ran empty early");
            if (!queue.Remove(id)) throw std::runtime_error("delete failed");
        }
        end = clock->SteadyNow();
        timings.drainMs = std::chrono::duration<double, std::milli>(end - start).count();
        if (queue.Count() != 0) throw std::runtime_error("the queue is not empty");
    }
    database->Close();
    Korvel::Common::V2::DataBase::Close();
    return timings;
}

void BM_OutputQueueCycle(benchmark::State& state) {
    for (auto _ : state) {
        const auto timings = Cycle();
        state.counters["enqueue_ms"] = timings.enqueueMs;
        state.counters["drain_ms"] = timings.drainMs;
    }
    state.SetItemsProcessed(state.iterations() * MESSAGES);
}
BENCHMARK(BM_OutputQueueCycle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::Logger::SetLogName(std::filesystem::path(Korvel::Bench::RequiredEnv("KORVEL_BENCH_DIR")) /
                                       "bench.log");
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        const auto timings = Cycle();
        std::cout << "enqueue_ms " << timings.enqueueMs << "\ndrain_ms " << timings.drainMs << "\ntotal_ms "
                  << timings.enqueueMs + timings.drainMs << '\n';
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
