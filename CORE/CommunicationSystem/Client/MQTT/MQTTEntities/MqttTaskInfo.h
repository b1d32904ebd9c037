#pragma once

#include "Base/Common/Entities/TaskRequest.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <memory>

namespace Korvel::CORE {

/// One pushed task message as read: its task (none when the message has no "data") and the three
/// 16-bit header numbers.
struct MqttTaskInfo {
    /// The message type that carries a task for a product.
    static constexpr std::uint16_t TASK_TYPE = 32027;
    /// The message type that carries an agent-installer request.
    static constexpr std::uint16_t INSTALLER_TYPE = 32030;
    /// The "value" of a task message that holds no valid task.
    static constexpr std::uint16_t INVALID_TASK_VALUE = 100;

    MqttTaskInfo() = default;
    /// Reads the tree; throws as operator= does.
    explicit MqttTaskInfo(const boost::property_tree::ptree& tree);
    /// "type" and "value", then the task when the tree has "data", then "status". Numbers may be
    /// JSON numbers or decimal text; absent, unreadable or out-of-range numbers read 0. Throws the
    /// task record's property-tree error for an incomplete "data", and std::invalid_argument for a
    /// task parameter that is not Base64.
    MqttTaskInfo& operator=(const boost::property_tree::ptree& tree);

    std::unique_ptr<Common::TaskRequest> task;
    std::uint16_t value = 0;
    std::uint16_t status = 0;
    std::uint16_t type = 0;
};

}  // namespace Korvel::CORE
