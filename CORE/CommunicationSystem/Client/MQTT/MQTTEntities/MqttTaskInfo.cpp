#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttTaskInfo.h"

#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/StringConverter.h"

#include <boost/property_tree/ptree.hpp>

#include <stdexcept>
#include <string>

namespace Korvel::CORE {

namespace {

std::uint16_t HeaderNumber(const boost::property_tree::ptree& tree, const char* name) {
    const auto child = tree.get_child_optional(name);
    if (!child || !child->empty()) return 0;
    return Common::Conversions::StringConverter::ParseInteger<std::uint16_t>(child->data()).value_or(0);
}

// The task record decodes whatever it is given; a value that is not Base64 would run the task
// with a cut or garbled parameter, so such a task is refused here.
void RequireBase64Parameters(const boost::property_tree::ptree& tree) {
    const auto parameters =
        tree.get_child_optional(std::string(Common::DATA_FIELD_NAME) + "." + Common::PARAMETERS_FIELD_NAME);
    if (!parameters) return;
    for (const auto& [name, value] : *parameters) {
        if (!value.empty() || !IsBase64(value.data()))
            throw std::invalid_argument("task parameter " + name + " is not Base64");
    }
}

}  // namespace

MqttTaskInfo::MqttTaskInfo(const boost::property_tree::ptree& tree) { *this = tree; }

MqttTaskInfo& MqttTaskInfo::operator=(const boost::property_tree::ptree& tree) {
    type = HeaderNumber(tree, "type");
    value = HeaderNumber(tree, "value");
    if (tree.get_child_optional(Common::DATA_FIELD_NAME)) {
        auto read = std::make_unique<Common::TaskRequest>(tree);
        RequireBase64Parameters(tree);
        task = std::move(read);
    } else {
        task.reset();
    }
    status = HeaderNumber(tree, "status");
    return *this;
}

}  // namespace Korvel::CORE
