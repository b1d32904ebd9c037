#include "Modules/TABULO/Actions/SurveyCompletionActions.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/PageUrl.h"
#include "Modules/TABULO/DataAccess/OSTypeDBSeeker.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cctype>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;

SurveyCompletionActions::SurveyCompletionActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                                 const ActionMapper& mapper, ActionMap& map)
    : ActionPerformerBase(TABULO, mapper, std::move(dependencies)) {
    CreateActionRunner(map, VALIDATE_COMPLETION_SURVEY_ACTION, &SurveyCompletionActions::OnValidateCompletionSurvey,
                       this);
}

bool SurveyCompletionActions::IsRelayablePageUrl(const std::string& url) {
    return Korvel::Common::IsRelayablePageUrl(url, IPC_VALUE_LIMIT);
}

ActionResponse SurveyCompletionActions::OnValidateCompletionSurvey(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!parameters.Exist(PARAMETER_SESSION)) {
        KLOG_ERR("User Session ID is not given on parameters");
        return ActionResponse();
    }
    CheckAgentProfile(parameters);
    KLOG_EXIT();
    return ActionResponse();
}

void SurveyCompletionActions::CheckAgentProfile(ActionParameters& parameters) {
    SurveyResultCodes code = SurveyResultCodes::Success;
    auto survey = _manager.CheckAgentProfile(_moduleDependencies, code);
    if (code == SurveyResultCodes::Expired) {
        KLOG_ERR("Module dependencies expired");
        return;
    }
    if (!survey) {
        KLOG_INF("Survey is not enabled on profile");
        return;
    }
    CheckOSType(parameters, *survey);
}

void SurveyCompletionActions::CheckOSType(ActionParameters& parameters, Korvel::Common::SurveyInfo& survey) {
    SurveyResultCodes code = SurveyResultCodes::Success;
    const OSTypeDBSeeker seeker;
    const bool enabled = _manager.CheckOSType(seeker, survey, code);
    if (code == SurveyResultCodes::OSTypeNotReady) {
        ScheduleRetrySurvey(parameters, _osTypeRetries, "Operation System Type is not ready", "");
        return;
    }
    if (!enabled) {
        KLOG_INF("Survey completion will not be displayed. OS type is not enabled.");
        return;
    }
    AskSurveyCompleted(parameters);
}

void SurveyCompletionActions::AskSurveyCompleted(ActionParameters& parameters) {
    const auto identification = _identificationSystem.lock();
    if (!identification) return;
    const std::string guid = identification->GetGuid();
    SurveyResultCodes code = SurveyResultCodes::Success;
    const auto url = _manager.AskSurveyCompleted(guid, _communicationSystem, code);
    if (url) {
        if (!IsRelayablePageUrl(*url)) {
            // The user's click would open whatever the address names: only web pages are shown.
            KLOG_ERR(boost::format("Survey page address refused: not an http or https address of at most %1% "
                                   "characters (%2% characters)") %
                     IPC_VALUE_LIMIT % url->size());
            return;
        }
        SendSurveyMessage(parameters, *url);
        return;
    }
    switch (code) {
        case SurveyResultCodes::Success:
            KLOG_INF("Survey has been filled out");
            break;
        case SurveyResultCodes::Expired:
            KLOG_ERR("Communication system expired");
            break;
        default:
            ScheduleRetrySurvey(parameters, _requestRetries, "Communication error", "");
            break;
    }
}

void SurveyCompletionActions::SendSurveyMessage(ActionParameters& parameters, const std::string& url) {
    const auto session = parameters.Get<std::uint64_t>(PARAMETER_SESSION);
    SurveyResultCodes code = SurveyResultCodes::Success;
    if (_manager.SendSurveyDialogMessage(url, session, _communicationSystem, code)) {
        _osTypeRetries = 0;
        _requestRetries = 0;
        _messageRetries = 0;
        KLOG_INF(boost::format("Sending IPC action to display Survey Dialog with URL: %1%") % url);
        return;
    }
    if (code == SurveyResultCodes::Expired) {
        KLOG_ERR("Communication system expired");
        return;
    }
    ScheduleRetrySurvey(parameters, _messageRetries, "Unable to send IPC message", "");
}

void SurveyCompletionActions::ScheduleRetrySurvey(ActionParameters& parameters, std::atomic<std::uint8_t>& counter,
                                                  const std::string& reason, const std::string& detail) {
    std::uint8_t current = counter.load();
    do {
        if (current >= MAX_RETRIES) {
            KLOG_ERR(boost::format("%1%. Max attempts reached") % reason);
            return;
        }
    } while (!counter.compare_exchange_weak(current, static_cast<std::uint8_t>(current + 1)));
    KLOG_INF(boost::format("%1%. %2%.Re scheduling Survey completion") % reason % detail);
    ActionParameters retry(parameters);
    RunOneShotAction(VALIDATE_COMPLETION_SURVEY_ACTION, RETRY_DELAY, &retry);
}

}  // namespace Korvel::Tabulo
