// Latency of pushed tasks: an MqttClient on a loopback broker whose notify callback hands each task
// to the real action system as the core does (a one-shot Schedule due at once, through
// AddScheduledAction, over a database file), timed from the send time the publisher wrote into the
// task's name until the action's function starts on the pool.
// Settings (bench/push_tasks.sh sets them): KORVEL_BENCH_DIR (database and log), KORVEL_BENCH_PORT
// (broker port on 127.0.0.1), KORVEL_BENCH_TOPIC, KORVEL_BENCH_COUNT (tasks expected),
// KORVEL_BENCH_SECONDS (time limit after the connection).
// Prints "connected" once the channel is up, then "<sent> <started>" (Unix seconds, microseconds)
// per task, and "arrived <n>".
#include <utility>  // Boost 1.74 Asio needs it before its own headers

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/Schedule.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"
#include "CORE/DataAccess/DataBase.h"

#include "bench/BenchMain.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Korvel;
using namespace std::chrono;

// Wall-clock microseconds since the epoch, through the platform clock.
std::int64_t NowMicros() {
    return duration_cast<microseconds>(Common::Platform::Clock().Now().time_since_epoch()).count();
}

// The task starts recorded by the actions, in start order.
class Starts {
public:
    void Add(std::string sent, std::int64_t started) {
        std::lock_guard lock(_mutex);
        _rows.emplace_back(std::move(sent), started);
        _changed.notify_all();
    }
    // Waits until `count` starts were recorded or the time is over.
    std::vector<std::pair<std::string, std::int64_t>> Wait(std::size_t count, seconds limit) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, limit, [&] { return _rows.size() >= count; });
        return _rows;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::pair<std::string, std::int64_t>> _rows;
};

}  // namespace

int main() {
    const std::filesystem::path folder = Bench::RequiredEnv("KORVEL_BENCH_DIR");
    Common::Logger::SetLogName(folder / "bench.log");
    const auto count = std::stoul(Bench::RequiredEnv("KORVEL_BENCH_COUNT"));
    const seconds limit(std::stoll(Bench::RequiredEnv("KORVEL_BENCH_SECONDS")));

    const auto file = (folder / "bench.sqlite3").string();
    Common::V2::DataBase::OpenDataBase(file);
    auto database = std::make_shared<CORE::DataBase>(file);
    if (!database->Open()) return 1;
    database->ChangeJournalMode();
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    Starts starts;
    std::vector<std::pair<std::string, std::int64_t>> rows;
    {
        auto actions = std::make_shared<CORE::ActionSystem>(database, stopFlag);
        actions->ForceSchedulesLoaded();
        // As the core does with a pushed task: the product's action, scheduled once after the delay.
        CORE::NotifyTaskCallback notify = [&](Common::ActionParameters parameters,
                                              Common::TaskRequest::TaskScheduleType schedule, ProductCodes,
                                              std::uint32_t actionCode) {
            Common::ModuleAction action(parameters);
            action.SetActionCode(actionCode);
            // The publisher wrote its send time as the task's name.
            const auto sent = parameters.Get<std::string>(Common::COMMON_PARAMETER_TASK_NAME);
            action.SetFunction([&starts, sent] {
                starts.Add(sent, NowMicros());
                return Common::ActionResponse();
            });
            const auto due =
                time_point_cast<Common::ActionTimePoint::duration>(Common::Platform::Clock().Now()) + schedule.delay;
            actions->AddScheduledAction(Common::Schedule(action, due, 0, 0));
        };
        CORE::MqttConnectionInfo info;
        info.broker = "127.0.0.1";
        info.port = Bench::RequiredEnv("KORVEL_BENCH_PORT");
        info.guid = "bench-agent";
        info.topic = Bench::RequiredEnv("KORVEL_BENCH_TOPIC");
        info.updateTaskMqtt = false;
        CORE::MqttClient channel(
            notify, [] {}, [](Common::ActionParameters, Common::AgentInstallerCodes) {}, info);
        channel.Start();
        const auto deadline = Common::Platform::Clock().SteadyNow() + seconds(10);
        while (!channel.IsConnected() && Common::Platform::Clock().SteadyNow() < deadline)
            Common::Platform::Sleeper().SleepFor(milliseconds(10));
        if (!channel.IsConnected()) {
            std::cerr << "the channel did not connect\n";
            return 1;
        }
        std::cout << "connected" << std::endl;
        rows = starts.Wait(count, limit);
        actions->Stop();
    }
    for (const auto& [sent, started] : rows)
        std::cout << sent << ' ' << started / 1000000 << '.' << std::to_string(1000000 + started % 1000000).substr(1)
                  << '\n';
    std::cout << "arrived " << rows.size() << std::endl;
    database->Close();
    Common::V2::DataBase::Close();
    return 0;
}
