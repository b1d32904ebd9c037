#include "CORE/CommunicationSystem/Service/WebSocket/ServerMessageProcessor.h"

#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/IO/Hub/HubLogText.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/MessageSerializer.h"

#include <boost/format.hpp>

#include <exception>
#include <utility>
#include <vector>

namespace Korvel::CORE {

namespace {

std::string HubCompactJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ServerMessageProcessor::ServerMessageProcessor(std::weak_ptr<Common::IActionSystem> actionSystem,
                                               std::weak_ptr<IModuleValidator> validator,
                                               std::weak_ptr<Common::IModule> coreModule,
                                               std::weak_ptr<Common::IIdentificationSystem> identification)
    : _administration(std::move(actionSystem), std::move(validator), std::move(coreModule), std::move(identification),
                      AdministrationChannel::Hub) {}

std::string ServerMessageProcessor::DescribeForLog(const nlohmann::json& message) {
    return Common::IO::HubLogText::Describe(message);
}

std::vector<nlohmann::json> ServerMessageProcessor::ReadMessage(nlohmann::json& message) {
    if (!Common::IO::HubLogText::IsNestingAllowed(message, Administration::MAX_NESTING)) {
        KLOG_ERR("Message nested too deeply, not processed");
        return {};
    }
    KLOG_INF(boost::format("New message recieved: %1%") % DescribeForLog(message));
    if (message.empty() || !message.is_object() || !message.contains(TYPE) || message[TYPE] != 1) {
        KLOG_ERR("Type does not supported");
        return {};
    }
    // Only an invocation of the task method with a non-empty argument list carries a request.
    const auto target = message.find(TARGET);
    const auto arguments = message.find(ARGUMENTS);
    if (target == message.end() || *target != ON_MESSAGE || arguments == message.end() || !arguments->is_array() ||
        arguments->empty()) {
        KLOG_ERR("Target does not supported");
        return {};
    }
    Common::IO::RequestInfo request = Common::IO::RequestInfo::DeserializeRequest(arguments->front());
    nlohmann::json answer;
    if (request.messageType == 1) {
        answer = message;
        answer[TARGET] = SEND_MESSAGE_WEB;
    } else {
        Common::MessageSerializer serializer;
        // Too deep a text is not read: the empty tree is answered as an unreadable task.
        auto tree = Administration::IsNestingAllowed(request.data) ? serializer.JsonStrToPtree(request.data)
                                                                   : boost::property_tree::ptree();
        answer = serializer.PtreetoNlohmannJson(ProssesMessage(tree));
    }
    if (answer.empty()) return {};
    return PrepareData(answer, request);
}

boost::property_tree::ptree ServerMessageProcessor::ProssesMessage(boost::property_tree::ptree& request) {
    KLOG_DBG("Processing message");
    Common::TaskResponse response;
    try {
        const auto task = Administration::ReadTask(request);
        return _administration.PerformTask(task, response);
    } catch (const std::exception& error) {
        response.errorMessage = error.what();
        response.taskStatus = Common::TaskResponseInfo::NOT_RUN_HERE;
        KLOG_ERR(boost::format("Error processing message error: %1%") % error.what());
        return static_cast<boost::property_tree::ptree>(response);
    }
}

std::vector<nlohmann::json> ServerMessageProcessor::PrepareData(nlohmann::json& answer,
                                                                Common::IO::RequestInfo& request) {
    const std::string encoded = Base64Encode(HubCompactJson(answer));
    const std::size_t parts = encoded.empty() ? 1 : (encoded.size() + PART_SIZE - 1) / PART_SIZE;
    Common::IO::ChunkInfo chunk;
    chunk.partitionTotal = static_cast<std::int32_t>(parts);
    chunk.actionCode = request.messageType;
    chunk.actionId = GetActionCode(answer);
    std::vector<nlohmann::json> messages;
    if (parts >= MAX_PARTS) {
        std::string nothing;
        chunk.partitionId = 1;
        messages.push_back(Common::IO::ResponseInfo::WriteResponseJson(nothing, request, chunk, true));
        KLOG_WRN("The answer to the task is too long therefore the data will not be sent.");
    } else {
        for (std::size_t index = 0; index < parts; ++index) {
            std::string part = encoded.substr(index * PART_SIZE, PART_SIZE);
            chunk.partitionId = static_cast<std::int32_t>(index + 1);
            messages.push_back(Common::IO::ResponseInfo::WriteResponseJson(part, request, chunk, false));
            KLOG_DBG(boost::format("Response message: %1%") % DescribeForLog(messages.back()));
        }
    }
    KLOG_INF(boost::format("Response task with %1% partitions") % parts);
    return messages;
}

std::string ServerMessageProcessor::GetActionCode(nlohmann::json& answer) {
    if (!answer.is_object()) return {};
    for (const char* key : {ACTION_CODE, ID}) {
        const auto found = answer.find(key);
        if (found == answer.end()) continue;
        return found->is_string() ? found->get<std::string>() : HubCompactJson(*found);
    }
    return {};
}

}  // namespace Korvel::CORE
