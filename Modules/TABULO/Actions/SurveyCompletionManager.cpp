#include "Modules/TABULO/Actions/SurveyCompletionManager.h"

#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/Entities/OperatingSystemType.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Entities/SurveyResponseInfo.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/IOSTypeSeeker.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <sstream>

namespace Korvel::Tabulo {

using Korvel::Common::OperatingSystemType;

std::optional<Korvel::Common::SurveyInfo> SurveyCompletionManager::CheckAgentProfile(
    const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies, SurveyResultCodes& code) const {
    const auto locked = dependencies.lock();
    if (!locked) {
        code = SurveyResultCodes::Expired;
        return std::nullopt;
    }
    code = SurveyResultCodes::Success;
    return locked->configuration.additionalSurveyFields;
}

bool SurveyCompletionManager::CheckOSType(const IOSTypeSeeker& seeker, const Korvel::Common::SurveyInfo& survey,
                                          SurveyResultCodes& code) const {
    switch (seeker.GetOSType()) {
        case OperatingSystemType::Workstation:
            code = SurveyResultCodes::Success;
            return survey.desktop;
        case OperatingSystemType::Laptop:
            code = SurveyResultCodes::Success;
            return survey.laptop;
        case OperatingSystemType::Server:
            code = SurveyResultCodes::Success;
            return survey.server;
        default:
            code = SurveyResultCodes::OSTypeNotReady;
            return false;
    }
}

std::optional<std::string> SurveyCompletionManager::AskSurveyCompleted(
    const std::string& guid, const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
    SurveyResultCodes& code) const {
    const auto locked = communication.lock();
    if (!locked) {
        code = SurveyResultCodes::Expired;
        return std::nullopt;
    }
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = SURVEY_REQUEST_ACTION;
    request.applicationCode = TABULO;
    request.message = wxString();
    request.guid = guid;
    Korvel::Common::ProcessMessageResponse response;
    (void)locked->SendProcessMessage(request, response);

    const std::string message = response.message.utf8_string();
    if (response.result != 0) {
        code = SurveyResultCodes::CommunicationError;
        KLOG_WRN(boost::format("Unable to get Survey info with Request. Result: %1% message: %2%") % response.result %
                 message);
        return std::nullopt;
    }
    code = SurveyResultCodes::Success;
    boost::property_tree::ptree tree;
    try {
        Common::NestingLimit::ReadJson(message, tree);
    } catch (const std::exception& error) {
        code = SurveyResultCodes::CommunicationError;
        KLOG_WRN(boost::format("Unable to convert response to Json. Message: %1%. Error: %2%") % message %
                 error.what());
        return std::nullopt;
    }
    if (tree.empty()) return std::nullopt;
    Korvel::Common::SurveyResponseInfo answer;
    try {
        answer = tree;
    } catch (const std::exception& error) {
        code = SurveyResultCodes::CommunicationError;
        KLOG_WRN(boost::format("Unable to convert response to SurveyResponseInfo. Message: %1%. Error: %2%") % message %
                 error.what());
        return std::nullopt;
    }
    if (!answer.showAdditionalFieldsSurvey) return std::nullopt;
    return answer.pageUrl;
}

bool SurveyCompletionManager::SendSurveyDialogMessage(
    const std::string& url, std::uint64_t session,
    const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication, SurveyResultCodes& code) const {
    const auto locked = communication.lock();
    if (!locked) {
        code = SurveyResultCodes::Expired;
        return false;
    }
    const Korvel::Common::IPCMessage message(0, SHOW_SURVEY_ACTION, PARAMETER_URL, url);
    if (locked->IPCSendMessage(message, session)) {
        code = SurveyResultCodes::Success;
        return true;
    }
    code = SurveyResultCodes::CommunicationError;
    return false;
}

}  // namespace Korvel::Tabulo
