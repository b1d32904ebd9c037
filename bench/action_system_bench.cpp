// Throughput of asynchronous actions through the worker pool and the action system, beside a bare
// boost::asio::thread_pool running the same work; lateness of timed actions with 1,000 armed.
#include <utility>  // Boost 1.74 Asio needs it before its own headers

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/ActionSystem/ActionsQueue.h"
#include "CORE/ActionSystem/ActionsResponseQueue.h"
#include "CORE/ActionSystem/Scheduler.h"
#include "CORE/ActionSystem/SchedulerClock.h"
#include "CORE/ActionSystem/Worker.h"
#include "CORE/DataAccess/DataBase.h"

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::Common::ActionTimePoint;
using Korvel::Common::ModuleAction;
using Korvel::Common::Schedule;
using namespace std::chrono;

constexpr int ACTIONS_PER_ITERATION = 20000;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Korvel::Common::Logger::SetLogName(std::filesystem::path(pattern) / "bench.log");
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Busy work of the given length (a sleeping action would measure the timer, not the pool).
void Work(microseconds length) {
    if (length.count() == 0) return;
    const auto end = steady_clock::now() + length;
    while (steady_clock::now() < end) {
    }
}

// Counts finished actions; the submitter waits for all of them.
class Completion {
public:
    void Done() {
        if (++_done == _expected) {
            std::lock_guard lock(_mutex);
            _all.notify_all();
        }
    }
    void Expect(int count) {
        _done = 0;
        _expected = count;
    }
    void Wait() {
        std::unique_lock lock(_mutex);
        _all.wait(lock, [&] { return _done.load() >= _expected; });
    }

private:
    std::atomic<int> _done{0};
    int _expected = 0;
    std::mutex _mutex;
    std::condition_variable _all;
};

std::size_t PoolThreads() {
    return Korvel::CORE::Worker::PoolSize(Korvel::Common::Platform::HostFacts().HardwareThreads());
}

// Runs `submit(i)` for ACTIONS_PER_ITERATION values spread over `submitters` threads.
template <typename Fn>
void Submit(int submitters, Fn submit) {
    std::vector<std::thread> threads;
    for (int t = 0; t < submitters; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < ACTIONS_PER_ITERATION; i += submitters) submit(i);
        });
    for (auto& thread : threads) thread.join();
}

void BM_AsioThreadPool(benchmark::State& state) {
    const microseconds work(state.range(0));
    const int submitters = static_cast<int>(state.range(1));
    boost::asio::thread_pool pool(PoolThreads());
    Completion completion;
    for (auto _ : state) {
        completion.Expect(ACTIONS_PER_ITERATION);
        Submit(submitters, [&](int) {
            boost::asio::post(pool, [&, work] {
                Work(work);
                completion.Done();
            });
        });
        completion.Wait();
    }
    pool.join();
    state.SetItemsProcessed(state.iterations() * ACTIONS_PER_ITERATION);
}

void BM_WorkerPool(benchmark::State& state) {
    BenchFolder();
    const microseconds work(state.range(0));
    const int submitters = static_cast<int>(state.range(1));
    auto actions = std::make_shared<Korvel::CORE::ActionsQueue>();
    auto responses = std::make_shared<Korvel::CORE::ActionsResponseQueue>();
    Completion completion;
    std::atomic<bool> draining{true};
    // The response reader, as the synchroniser has it: one thread takes every response.
    std::thread reader([&] {
        while (draining) {
            if (responses->pop().GetActionId() != 0) completion.Done();
        }
    });
    {
        Korvel::CORE::Worker worker(actions, responses);
        ModuleAction action;
        action.SetFunction([work] {
            Work(work);
            return ActionResponse();
        });
        for (auto _ : state) {
            completion.Expect(ACTIONS_PER_ITERATION);
            Submit(submitters, [&](int i) {
                ModuleAction copy(action);
                copy.SetActionId(static_cast<std::uint32_t>(i + 1));
                worker.push(copy);
            });
            completion.Wait();
        }
        draining = false;
    }
    responses->push(ActionResponse());
    reader.join();
    state.SetItemsProcessed(state.iterations() * ACTIONS_PER_ITERATION);
}

void BM_ActionSystemAsync(benchmark::State& state) {
    const auto folder = BenchFolder();
    const microseconds work(state.range(0));
    const int submitters = static_cast<int>(state.range(1));
    const auto file = (folder / "bench.sqlite3").string();
    Korvel::Common::V2::DataBase::OpenDataBase(file);
    auto database = std::make_shared<Korvel::CORE::DataBase>(file);
    database->Open();
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    Completion completion;
    {
        Korvel::CORE::ActionSystem system(database, stopFlag);
        system.ForceSchedulesLoaded();
        ModuleAction action;
        action.SetActionCode(5);
        action.SetFunction([&, work] {
            Work(work);
            completion.Done();
            return ActionResponse();
        });
        for (auto _ : state) {
            completion.Expect(ACTIONS_PER_ITERATION);
            Submit(submitters, [&](int) { system.RunActionAsync(action); });
            completion.Wait();
        }
        system.Stop();
    }
    database->Close();
    Korvel::Common::V2::DataBase::Close();
    state.SetItemsProcessed(state.iterations() * ACTIONS_PER_ITERATION);
}

// 1,000 one-shot schedules due over the next three seconds; lateness = start - due time.
void BM_TimedActionLateness(benchmark::State& state) {
    BenchFolder();
    constexpr int SCHEDULES = 1000;
    std::vector<double> lateness;
    for (auto _ : state) {
        auto actions = std::make_shared<Korvel::CORE::ActionsQueue>();
        auto responses = std::make_shared<Korvel::CORE::ActionsResponseQueue>();
        auto worker = std::make_shared<Korvel::CORE::Worker>(actions, responses);
        auto scheduler =
            std::make_shared<Korvel::CORE::Scheduler>(std::weak_ptr<Korvel::CORE::IWorkerInputQueue>(worker));
        Korvel::CORE::SchedulerClock clock(scheduler);
        clock.ArmClock();
        std::mutex mutex;
        std::vector<double> run;
        Completion completion;
        completion.Expect(SCHEDULES);
        const auto start = time_point_cast<microseconds>(Korvel::Common::Platform::Clock().Now()) + 500ms;
        for (int i = 0; i < SCHEDULES; ++i) {
            // Spread over 3 s with uneven fractions of a second.
            const ActionTimePoint due = start + microseconds((static_cast<std::int64_t>(i) * 2999983) % 3000000);
            ModuleAction action;
            action.SetActionId(static_cast<std::uint32_t>(i + 1));
            action.SetFunction([&, due] {
                const auto late = Korvel::Common::Platform::Clock().Now() - due;
                {
                    std::lock_guard lock(mutex);
                    run.push_back(duration<double, std::milli>(late).count());
                }
                completion.Done();
                return ActionResponse();
            });
            scheduler->AddSchedule(Schedule(action, due, 0, 0));
        }
        completion.Wait();
        clock.DisArm();
        lateness.insert(lateness.end(), run.begin(), run.end());
    }
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double q) { return lateness[static_cast<std::size_t>(q * (lateness.size() - 1))]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = lateness.back();
}

}  // namespace

BENCHMARK(BM_AsioThreadPool)->ArgsProduct({{0, 100}, {1, 8}})->ArgNames({"work_us", "submitters"})->UseRealTime();
BENCHMARK(BM_WorkerPool)->ArgsProduct({{0, 100}, {1, 8}})->ArgNames({"work_us", "submitters"})->UseRealTime();
BENCHMARK(BM_ActionSystemAsync)->ArgsProduct({{0, 100}, {1, 8}})->ArgNames({"work_us", "submitters"})->UseRealTime();
BENCHMARK(BM_TimedActionLateness)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
