#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Modules/TABULO/Actions/IpcRecordLimits.h"
#include "Modules/TABULO/Actions/SurveyCompletionManager.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Korvel::Tabulo {

/// The completion-survey check of one user session (action 1069, both processes): the profile,
/// the stored device type, the server's answer, and the page address sent to that session's user
/// process. Transient failures are retried two minutes later, at most ten times for each kind.
class SurveyCompletionActions : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int VALIDATE_COMPLETION_SURVEY_ACTION = 1069;
    /// The user session id, unsigned 64-bit.
    static constexpr const char* PARAMETER_SESSION = "SessionEventData";
    static constexpr std::chrono::seconds RETRY_DELAY{120};
    /// Retries of one kind of failure before the check gives up.
    static constexpr std::uint8_t MAX_RETRIES = 10;

    /// Registers 1069.
    SurveyCompletionActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                            ActionMap& map);

    /// 1069: the whole check; every outcome shows in the log and the retries only.
    Korvel::Common::ActionResponse OnValidateCompletionSurvey(Korvel::Common::ActionParameters& parameters);

    /// Whether the server's page address may go to the user process, which opens it in the
    /// browser: empty (opens nothing) or an absolute http or https URL that fits one IPC value.
    static bool IsRelayablePageUrl(const std::string& url);

protected:
    void CheckAgentProfile(Korvel::Common::ActionParameters& parameters);
    void CheckOSType(Korvel::Common::ActionParameters& parameters, Korvel::Common::SurveyInfo& survey);
    void AskSurveyCompleted(Korvel::Common::ActionParameters& parameters);
    void SendSurveyMessage(Korvel::Common::ActionParameters& parameters, const std::string& url);
    /// Schedules the check again in two minutes, with the same parameters, unless the counter has
    /// reached its limit; the test and the count are one atomic step.
    void ScheduleRetrySurvey(Korvel::Common::ActionParameters& parameters, std::atomic<std::uint8_t>& counter,
                             const std::string& reason, const std::string& detail);

private:
    SurveyCompletionManager _manager;
    std::atomic<std::uint8_t> _osTypeRetries{0};
    std::atomic<std::uint8_t> _requestRetries{0};
    std::atomic<std::uint8_t> _messageRetries{0};
};

}  // namespace Korvel::Tabulo
