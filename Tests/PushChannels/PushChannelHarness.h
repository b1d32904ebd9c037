#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/Entities/AgentInstallerCodes.h"
#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Korvel::Testing {

/// The callbacks a push channel is given, recording every call and the thread name the log gave it.
class PushRecorder {
public:
    struct Call {
        std::string kind;
        Korvel::Common::ActionParameters parameters;
        ProductCodes product = NONE_PRODUCT;
        std::uint32_t actionCode = 0;
    };

    std::function<void(Korvel::Common::ActionParameters, Korvel::Common::TaskRequest::TaskScheduleType, ProductCodes,
                       std::uint32_t)>
    Notify() {
        return [this](Korvel::Common::ActionParameters parameters, Korvel::Common::TaskRequest::TaskScheduleType,
                      ProductCodes product, std::uint32_t action) {
            std::lock_guard lock(_mutex);
            _calls.push_back({"notify", std::move(parameters), product, action});
            if (throwOnNotify) throw std::runtime_error("task handler failed");
        };
    }
    std::function<void(Korvel::Common::ActionParameters, Korvel::Common::AgentInstallerCodes)> Installer() {
        return [this](Korvel::Common::ActionParameters parameters, Korvel::Common::AgentInstallerCodes) {
            std::lock_guard lock(_mutex);
            _calls.push_back({"installer", std::move(parameters), NONE_PRODUCT, 0});
        };
    }
    std::vector<Call> Calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }
    std::size_t Count() const {
        std::lock_guard lock(_mutex);
        return _calls.size();
    }
    bool throwOnNotify = false;

private:
    mutable std::mutex _mutex;
    std::vector<Call> _calls;
};

/// A task message as the server sends it, with request id `id`.
inline std::string TaskMessage(std::uint32_t id = 42) {
    return R"({"type":32027,"value":0,"status":0,"id":)" + std::to_string(id) +
           R"(,"timestamp":1700000000123,"creationDate":1700000000000,"data":{"actionCode":504,"applicationCode":0,)"
           R"("taskName":"Register now","parameters":{"ProfileId":")" +
           Base64Encode("7") + R"("},"schedule":{"delay":30}}})";
}

/// Waits (real time, bounded) until `ready()` holds.
inline bool WaitUntil(const std::function<bool()>& ready,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// Number of agent log lines whose message contains `needle`.
inline std::size_t CountAgentLog(const std::filesystem::path& log, const std::string& needle) {
    return FindLogLines(log, needle).size();
}

/// Waits until the agent log holds `count` lines with `needle`.
inline bool WaitForAgentLog(const std::filesystem::path& log, const std::string& needle, std::size_t count = 1,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitUntil([&] { return CountAgentLog(log, needle) >= count; }, timeout);
}

}  // namespace Korvel::Testing
