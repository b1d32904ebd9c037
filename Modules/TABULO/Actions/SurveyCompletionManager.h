#pragma once

#include "Base/Common/Entities/Configuration/SurveyInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common {
class ICommunicationSystem;
class ModuleDependencies;
}  // namespace Korvel::Common

namespace Korvel::Tabulo {

class IOSTypeSeeker;

/// How one step of the completion-survey check ended.
enum class SurveyResultCodes : std::int32_t {
    /// Done; no failure.
    Success = 0,
    /// The module dependencies or the communication system no longer exist.
    Expired = 1,
    /// The device type is not stored yet.
    OSTypeNotReady = 2,
    /// The server's answer is missing, refused or unreadable, or the IPC message was not delivered.
    CommunicationError = 3,
};

/// The steps of the completion-survey check, each reporting its outcome through `code`. Holds no state.
class SurveyCompletionManager {
public:
    /// The user process's core action that shows the survey dialog.
    static constexpr std::int32_t SHOW_SURVEY_ACTION = 32025;
    static constexpr const char* PARAMETER_URL = "Url";
    /// The process message that asks the server whether the survey is due.
    static constexpr std::uint32_t SURVEY_REQUEST_ACTION = 1003;

    /// The profile's "additionalSurveyFields"; none when the profile asks for no survey.
    std::optional<Korvel::Common::SurveyInfo> CheckAgentProfile(
        const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies, SurveyResultCodes& code) const;
    /// Whether the computer's kind takes part; reads the stored kind before any flag.
    bool CheckOSType(const IOSTypeSeeker& seeker, const Korvel::Common::SurveyInfo& survey,
                     SurveyResultCodes& code) const;
    /// The page address when the server says the survey is due (also an empty one).
    std::optional<std::string> AskSurveyCompleted(
        const std::string& guid, const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
        SurveyResultCodes& code) const;
    /// Sends the address to the user session; true when the message was delivered.
    bool SendSurveyDialogMessage(const std::string& url, std::uint64_t session,
                                 const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
                                 SurveyResultCodes& code) const;
};

}  // namespace Korvel::Tabulo
