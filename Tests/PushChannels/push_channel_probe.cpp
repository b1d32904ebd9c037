// push_channel_probe: runs one push channel from command-line data and prints every notify and
// installer call as one JSON line (and {"event":"connected"} once the channel is up), so that
// scripts can drive a channel against a broker. Built with the tests, never installed.
//
//   push_channel_probe mqtt --broker H --port P --guid G --topic T [--response-topic R] [--update-task]
//                           [--messaging] [--reconnection-delay-ms N]
//   push_channel_probe iothub --connection-string S [--port P] [--fixed-clock UNIX-SECONDS]
//   common options: [--seconds N (default 10)] [--count N (end after N calls)] [--log-level L]
#include "Base/Common/ActionSystem/ActionSystemTypes.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Utf8Locale.h"
#include "CORE/CommunicationSystem/Client/AZUREIOT/AzureIoTClient.h"
#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace Korvel;
namespace Platform = Korvel::Common::Platform;

/// The host's clock with its wall time fixed, for a known token expiry.
class FixedWallClock : public Platform::IClock {
public:
    explicit FixedWallClock(std::chrono::system_clock::time_point now) : _now(now) {}
    std::chrono::system_clock::time_point Now() const override { return _now; }
    std::chrono::steady_clock::time_point SteadyNow() const override { return _host->SteadyNow(); }
    std::unique_ptr<Platform::IClockCondition> NewCondition() const override { return _host->NewCondition(); }

private:
    std::chrono::system_clock::time_point _now;
    std::shared_ptr<Platform::IClock> _host = Platform::HostServices().clock;
};

nlohmann::json ParametersJson(const Common::ActionParameters& parameters) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, value] : parameters.GetMap()) {
        if (const auto* time = boost::get<Common::ActionTimePoint>(&value)) {
            out[name] = std::chrono::duration_cast<std::chrono::seconds>(time->time_since_epoch()).count();
        } else {
            out[name] = Common::VariantPropertyToString(value);
        }
    }
    return out;
}

class Printer {
public:
    void Print(const nlohmann::json& line, bool call) {
        std::lock_guard lock(_mutex);
        std::cout << line.dump() << std::endl;
        if (call) ++_calls;
        _changed.notify_all();
    }
    /// Waits until `count` calls were printed or the time is over.
    void Wait(std::size_t count, std::chrono::seconds seconds, const std::function<bool()>& connected) {
        const auto deadline = std::chrono::steady_clock::now() + seconds;
        bool announced = false;
        std::unique_lock lock(_mutex);
        while (std::chrono::steady_clock::now() < deadline && (count == 0 || _calls < count)) {
            _changed.wait_for(lock, std::chrono::milliseconds(50));
            if (!announced && connected()) {
                announced = true;
                std::cout << R"({"event":"connected"})" << std::endl;
            }
        }
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::size_t _calls = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::UseUtf8Locale();
    Platform::PrepareProgram();
    if (argc < 2) {
        std::cerr << "usage: push_channel_probe mqtt|iothub [--option value ...]\n";
        return 2;
    }
    const std::string kind = argv[1];
    const std::set<std::string> flags = {"--update-task", "--messaging"};
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (flags.count(name)) {
            options[name] = "1";
        } else if (i + 1 < argc) {
            options[name] = argv[++i];
        } else {
            std::cerr << "missing value of " << name << '\n';
            return 2;
        }
    }
    auto option = [&](const std::string& name, const std::string& fallback = "") {
        const auto found = options.find(name);
        return found == options.end() ? fallback : found->second;
    };
    if (options.count("--fixed-clock")) {
        auto services = Platform::Current();
        services.clock = std::make_shared<FixedWallClock>(
            std::chrono::system_clock::time_point(std::chrono::seconds(std::stoll(option("--fixed-clock")))));
        Platform::Replace(services);
    }
    auto* logger = Common::Logger::GetInstance();
    logger->SetLogNameAndLevel();
    if (options.count("--log-level")) logger->SetLogLevel(option("--log-level"));

    Printer printer;
    CORE::NotifyTaskCallback notify = [&printer](Common::ActionParameters parameters,
                                                 Common::TaskRequest::TaskScheduleType schedule, ProductCodes product,
                                                 std::uint32_t action) {
        nlohmann::json line = {{"event", "notify"},
                               {"product", static_cast<int>(product)},
                               {"actionCode", action},
                               {"delay", schedule.delay.count()},
                               {"parameters", ParametersJson(parameters)}};
        line["date"] =
            schedule.date
                ? nlohmann::json(
                      std::chrono::duration_cast<std::chrono::seconds>(schedule.date->time_since_epoch()).count())
                : nlohmann::json();
        printer.Print(line, true);
    };
    CORE::AgentInstallerCallback installer = [&printer](Common::ActionParameters parameters,
                                                        Common::AgentInstallerCodes code) {
        printer.Print(
            {{"event", "installer"}, {"code", static_cast<int>(code)}, {"parameters", ParametersJson(parameters)}},
            true);
    };
    const std::size_t count = std::stoul(option("--count", "0"));
    const auto seconds = std::chrono::seconds(std::stoll(option("--seconds", "10")));

    if (kind == "mqtt") {
        CORE::MqttConnectionInfo info;
        info.broker = option("--broker", "127.0.0.1");
        info.port = option("--port", "1883");
        info.guid = option("--guid");
        info.topic = option("--topic");
        info.responseTopic = option("--response-topic");
        info.updateTaskMqtt = options.count("--update-task") != 0;
        info.messaging = options.count("--messaging") != 0;
        CORE::MqttClient::Timings timings;
        if (options.count("--reconnection-delay-ms"))
            timings.reconnectionDelay = std::chrono::milliseconds(std::stoll(option("--reconnection-delay-ms")));
        CORE::MqttClient channel(
            notify,
            [&printer] {
                printer.Print({{"event", "closed"}}, false);
            },
            installer, info, timings);
        channel.Start();
        printer.Wait(count, seconds, [&channel] { return channel.IsConnected(); });
        return 0;
    }
    if (kind == "iothub") {
        CORE::AzureIoTClient::Timings timings;
        if (options.count("--port")) timings.port = static_cast<unsigned short>(std::stoul(option("--port")));
        CORE::AzureIoTClient channel(option("--connection-string"), notify, installer, timings);
        channel.SetConnectionLostCallback([&printer] { printer.Print({{"event", "connection-lost"}}, false); });
        if (!channel.Initialize()) {
            std::cerr << "the channel did not initialise (see the log)\n";
            return 1;
        }
        channel.ListenForMessages();
        printer.Wait(count, seconds, [&channel] { return channel.IsConnected(); });
        return 0;
    }
    std::cerr << "unknown channel " << kind << '\n';
    return 2;
}
