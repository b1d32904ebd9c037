#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/Entities/AgentInstallerCodes.h"
#include "Base/Common/Entities/TaskRequest.h"
#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttTaskInfo.h"

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// Called with a pushed task: its action parameters, its schedule, the product and the action code.
using NotifyTaskCallback =
    std::function<void(Common::ActionParameters, Common::TaskRequest::TaskScheduleType, ProductCodes, std::uint32_t)>;
/// Called with a pushed agent-installer request.
using AgentInstallerCallback = std::function<void(Common::ActionParameters, Common::AgentInstallerCodes)>;

/// The action parameters of a task: its own parameters as wide text, then the request id, product
/// code, task name and (when present) creation date and time stamp, which replace a task parameter
/// of the same name. A message without a task gives an empty set.
Common::ActionParameters TaskParametersToParameters(const MqttTaskInfo& info);

/// Turns the text of one pushed task message into one call of the notify or the installer callback,
/// synchronously on the calling thread. Keeps no state between messages; every failure is logged.
class RemoteTaskProcessor {
public:
    /// Largest pushed message taken by default (1 MiB); a larger one is refused unread.
    static constexpr std::size_t DEFAULT_MESSAGE_LIMIT = 1024 * 1024;
    /// Environment setting: the largest pushed message in bytes (a positive whole number).
    static constexpr const char* MESSAGE_LIMIT_SETTING = "KORVEL_PUSHED_MESSAGE_LIMIT";

    /// The message limit is read from its setting here.
    RemoteTaskProcessor(NotifyTaskCallback notify, AgentInstallerCallback installer);

    /// The setting's value, DEFAULT_MESSAGE_LIMIT when it is unset or not a positive number.
    static std::size_t ConfiguredMessageLimit();
    /// Whether a message of `size` bytes may be read; logs one ERR line with its size when not.
    bool AdmitsSize(std::size_t size, const char* channel) const { return AdmitsSize(size, _messageLimit, channel); }
    /// Whether a message of `size` bytes is within `limit`; logs one ERR line with its size when not.
    static bool AdmitsSize(std::size_t size, std::size_t limit, const char* channel);
    std::size_t MessageLimit() const { return _messageLimit; }

    /// Processes one message. An error raised by a callback is not caught here.
    void ProcessPublish(std::string message);
    /// The message as a property tree, or none (logged) when it is not JSON.
    std::optional<boost::property_tree::ptree> ReadPublishJson(const std::string& message) const;
    /// Type 32027: the notify callback, unless the message holds no valid task.
    void NotifyProduct(const MqttTaskInfo& info);
    /// Type 32030: the installer callback when the message's value is `code`.
    void AgentInstaller(const MqttTaskInfo& info, Common::AgentInstallerCodes code);

    /// What a log line may show of a received message: its size and, when it holds a readable
    /// task, the task's log form (secret parameters masked). Logs nothing itself.
    static std::string DescribeForLog(const std::string& message);

private:
    NotifyTaskCallback _notify;
    AgentInstallerCallback _installer;
    std::size_t _messageLimit;
};

}  // namespace Korvel::CORE
