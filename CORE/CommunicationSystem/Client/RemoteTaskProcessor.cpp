#include "CORE/CommunicationSystem/Client/RemoteTaskProcessor.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <charconv>
#include <exception>
#include <sstream>

namespace Korvel::CORE {

namespace {

// The received text carries the task parameters, which may be secrets: log lines show its size.
std::string SizeText(const std::string& message) { return std::to_string(message.size()) + " bytes"; }

}  // namespace

Common::ActionParameters TaskParametersToParameters(const MqttTaskInfo& info) {
    Common::ActionParameters parameters;
    if (!info.task) return parameters;
    const Common::TaskRequest& task = *info.task;
    for (const auto& [name, value] : task.parameters) parameters.Set(name, WxStringFromStdString(value));
    parameters.Set(Common::COMMON_PARAMETER_REQUEST_ID, task.id);
    parameters.Set(Common::COMMON_PARAMETER_PRODUCT_CODE, static_cast<std::uint32_t>(task.applicationCode));
    parameters.Set(Common::COMMON_PARAMETER_TASK_NAME, task.taskName);
    if (task.creationDate) parameters.Set(Common::COMMON_PARAMETER_TASK_CREATION_DATE, *task.creationDate);
    if (task.timeStamp) parameters.Set(Common::COMMON_PARAMETER_TASK_TIME_STAMP, *task.timeStamp);
    return parameters;
}

RemoteTaskProcessor::RemoteTaskProcessor(NotifyTaskCallback notify, AgentInstallerCallback installer)
    : _notify(std::move(notify)), _installer(std::move(installer)), _messageLimit(ConfiguredMessageLimit()) {}

std::size_t RemoteTaskProcessor::ConfiguredMessageLimit() {
    const auto text = Common::Platform::EnvironmentVariable(MESSAGE_LIMIT_SETTING);
    if (!text || text->empty()) return DEFAULT_MESSAGE_LIMIT;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value == 0) {
        KLOG_WRN(boost::format("Invalid %1% value '%2%', using %3% bytes") % MESSAGE_LIMIT_SETTING % *text %
                 DEFAULT_MESSAGE_LIMIT);
        return DEFAULT_MESSAGE_LIMIT;
    }
    return value;
}

bool RemoteTaskProcessor::AdmitsSize(std::size_t size, std::size_t limit, const char* channel) {
    if (size <= limit) return true;
    KLOG_ERR(boost::format("%1%: pushed message of %2% bytes refused, the limit is %3% bytes") % channel % size %
             limit);
    return false;
}

std::optional<boost::property_tree::ptree> RemoteTaskProcessor::ReadPublishJson(const std::string& message) const {
    try {
        boost::property_tree::ptree tree;
        Common::NestingLimit::ReadJson(message, tree);
        return tree;
    } catch (const boost::property_tree::json_parser_error& error) {
        KLOG_ERR(boost::format("Unable to parse message %s ex = %s") % SizeText(message) % error.message());
    } catch (...) {
        KLOG_ERR(boost::format("Unable to parse message %s") % SizeText(message));
    }
    return std::nullopt;
}

void RemoteTaskProcessor::ProcessPublish(std::string message) {
    const auto tree = ReadPublishJson(message);
    if (!tree) {
        KLOG_WRN("TaskInfo tree is not valid");
        return;
    }
    MqttTaskInfo info;
    try {
        info = *tree;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format(" TaskInfo tree is not valid : %1%") % error.what());
        return;
    }
    KLOG_DBG(boost::format("Get message type: %1%") % info.type);
    switch (info.type) {
        case MqttTaskInfo::TASK_TYPE:
            NotifyProduct(info);
            break;
        case MqttTaskInfo::INSTALLER_TYPE:
            AgentInstaller(info, Common::AGENT_INSTALLER_UPDATE_NOW);
            break;
        default:
            KLOG_ERR("Invalid notification type");
    }
}

void RemoteTaskProcessor::NotifyProduct(const MqttTaskInfo& info) {
    if (info.value == MqttTaskInfo::INVALID_TASK_VALUE || !info.task) {
        KLOG_ERR(boost::format("Task value is invalid (%1%) or task in nullptr (%2%") % info.value %
                 static_cast<const void*>(info.task.get()));
        return;
    }
    KLOG_INF(boost::format("Get raw message task: %1%") % *info.task);
    Common::ActionParameters parameters = TaskParametersToParameters(info);
    _notify(std::move(parameters), info.task->schedule, info.task->applicationCode, info.task->actionCode);
}

void RemoteTaskProcessor::AgentInstaller(const MqttTaskInfo& info, Common::AgentInstallerCodes code) {
    Common::ActionParameters parameters = TaskParametersToParameters(info);
    if (info.value == static_cast<std::uint16_t>(code)) _installer(std::move(parameters), code);
}

std::string RemoteTaskProcessor::DescribeForLog(const std::string& message) {
    std::string text = SizeText(message);
    try {
        boost::property_tree::ptree tree;
        Common::NestingLimit::ReadJson(message, tree);
        const MqttTaskInfo info(tree);
        if (info.task) {
            std::ostringstream task;
            task << *info.task;
            text += " " + task.str();
        }
    } catch (...) {
        // Unreadable messages show their size only.
    }
    return text;
}

}  // namespace Korvel::CORE
