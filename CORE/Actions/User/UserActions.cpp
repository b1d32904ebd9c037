#include "CORE/Actions/User/UserActions.h"

#include "Base/Common/Entities/QuestionDialogInfo.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OpenBrowserOnUrl.h"
#include "Base/Common/Util/PageUrl.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/Business/User/GUI/LocalizedStrings.h"
#include "CORE/Business/User/GUI/MessageDialog.h"
#include "CORE/Business/User/GUI/QuestionDialog.h"
#include "CORE/Business/User/GUI/RemoteControlDialog.h"
#include "CORE/Business/User/GUI/SurveyDialog.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/CommunicationSystem/IPC/IPCSettings.h"

#include <wx/app.h>
#include <boost/format.hpp>

#include <stdexcept>
#include <string>

namespace Korvel::CORE {

namespace {

constexpr unsigned int SHOW_MESSAGE_ACTION = 32016;
constexpr unsigned int AUTHORIZATION_ACTION = 32017;
constexpr unsigned int AUTHORIZATION_RESPONSE_ACTION = 32018;
constexpr unsigned int UPDATE_CONFIGURATION_ACTION = 32024;
constexpr unsigned int SURVEY_ACTION = 32025;
constexpr unsigned int QUESTION_ACTION = 32026;
constexpr const char* MESSAGE_PARAMETER = "message";
constexpr const char* CONFIGURATION_PARAMETER = "Configuration";
constexpr const char* URL_PARAMETER = "Url";
constexpr const char* QUESTION_PARAMETER = "QuestionMessage";

}  // namespace

UserActions::UserActions(std::weak_ptr<Common::ModuleDependencies> dependencies,
                         std::shared_ptr<ICoreCommunicationSystem> communicationSystem, ActionMap& map,
                         const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager)
    : CoreActionsBase(dependencies, std::move(communicationSystem), mapper, std::move(configurationManager)),
      _dependencies(dependencies) {
    CreateActionRunner(map, SHOW_MESSAGE_ACTION, &UserActions::ShowMessage, this);
    CreateActionRunner(map, AUTHORIZATION_ACTION, &UserActions::ShowAuthorizationMessage, this);
    CreateActionRunner(map, UPDATE_CONFIGURATION_ACTION, &UserActions::UpdateConfigurationIPC, this);
    CreateActionRunner(map, SURVEY_ACTION, &UserActions::ShowSurveyCompletionMessage, this);
    CreateActionRunner(map, QUESTION_ACTION, &UserActions::ShowQuestionMessage, this);
    TryInitMainFrame();
    KLOG_INF("Created");
}

void UserActions::TryInitMainFrame() {
    // The dialogs have no parent: no window of this process stays on the screen between them.
    _mainFrame = nullptr;
}

void UserActions::Post(std::function<void()> call) {
    wxAppConsole* application = wxAppConsole::GetInstance();
    if (!application) throw std::logic_error("No application to show the dialog");
    application->CallAfter(std::move(call));
}

int UserActions::PresentDialog(const DialogMaker& maker) {
    const auto strings = GetLocalizedStrings(DetectSystemLanguage());
    const auto dialog = maker(nullptr, strings);
    dialog->Raise();
    return dialog->ShowModal();
}

UserActions::ResponseTypes UserActions::Interpret(int result, const char* errorLine) {
    if (result == wxID_OK) {
        KLOG_INF("The user has accepted the dialog response");
        return ACCEPTED;
    }
    if (result == wxID_CANCEL)
        KLOG_INF("The user has cancelled the dialog response");
    else
        KLOG_ERR(errorLine);
    return NOT_ACCEPTED;
}

Common::ActionResponse UserActions::ShowMessage(Common::ActionParameters& parameters) {
    KLOG_DBG("About to show new modal");
    const wxString raw = parameters.Get<wxString>(MESSAGE_PARAMETER);  // throws when absent
    const wxString message = wxString::FromUTF8(raw.utf8_string());
    KLOG_DBG(boost::format("Modal text message = %s") % message.utf8_string());
    Post([message] {
        (void)PresentDialog([&message](wxWindow* parent, const LocalizedStrings& strings) {
            return std::make_unique<MessageDialog>(parent, strings, message);
        });
    });
    return Common::ActionResponse();
}

Common::ActionResponse UserActions::ShowAuthorizationMessage(Common::ActionParameters&) {
    Post([this] {
        const int result = PresentDialog([](wxWindow* parent, const LocalizedStrings& strings) {
            return std::make_unique<RemoteControlDialog>(parent, strings);
        });
        SendAuthorizationResponse(Interpret(result, "Error in autorization dialog response"));
    });
    return Common::ActionResponse();
}

void UserActions::SendAuthorizationResponse(ResponseTypes answer) {
    if (!_coreCommunicationSystem) throw std::bad_weak_ptr();
    (void)_coreCommunicationSystem->IPCSendMessage(
        Common::IPCMessage{30, AUTHORIZATION_RESPONSE_ACTION, "authorizationResponse", std::to_string(answer)},
        IPC_SERVICE_SESSION_ID);
}

Common::ActionResponse UserActions::UpdateConfigurationIPC(Common::ActionParameters& parameters) {
    if (!parameters.Exist(CONFIGURATION_PARAMETER)) {
        KLOG_ERR("Parameter CONFIGURATION_PARAMETER_NAME does not exist");
        return Common::ActionResponse();
    }
    const auto manager = std::shared_ptr<IConfigurationManager>(_configurationManager);  // throws when gone
    manager->Update(parameters.Get<wxString>(CONFIGURATION_PARAMETER).utf8_string());
    if (const auto dependencies = _dependencies.lock()) {
        dependencies->configuration = manager->GetCopy();
        KLOG_WRN("Profile updated on dependencies");
    } else {
        KLOG_WRN("Dependencies expired");
    }
    return Common::ActionResponse();
}

Common::ActionResponse UserActions::ShowSurveyCompletionMessage(Common::ActionParameters& parameters) {
    if (!parameters.Exist(URL_PARAMETER)) {
        KLOG_WRN("PARAMETER_URL_EVENT does not exist on parameters");
        return Common::ActionResponse();
    }
    const std::string url = parameters.Get<wxString>(URL_PARAMETER).utf8_string();
    KLOG_INF(boost::format("Trying to show dialog with url %1%") % url);
    Post([url] {
        const int result = PresentDialog([](wxWindow* parent, const LocalizedStrings& strings) {
            return std::make_unique<SurveyDialog>(parent, strings);
        });
        if (result == wxID_OK) {
            KLOG_INF("The user has accepted the survey dialog");
            // Only a web address reaches the browser: anything else could open a file or a program.
            if (!url.empty() && Common::IsRelayablePageUrl(url, url.size()))
                OpenBrowserOnUrl(url);
            else
                KLOG_ERR(boost::format("The survey address is not a web address: %1%") % url);
        } else if (result == wxID_CANCEL) {
            KLOG_INF("The user has cancelled the survey dialog");
        } else {
            KLOG_ERR("Error in survey dialog response");
        }
    });
    return Common::ActionResponse();
}

Common::ActionResponse UserActions::ShowQuestionMessage(Common::ActionParameters& parameters) {
    if (!parameters.Exist(QUESTION_PARAMETER)) {
        KLOG_ERR("No parameter PARAMETER_QUESTION_MESSAGE on IPC message");
        return Common::ActionResponse();
    }
    const std::string json = Base64Decode(parameters.Get<wxString>(QUESTION_PARAMETER).utf8_string());
    KLOG_DBG(boost::format("Show question: %1%") % json);
    Common::QuestionDialogInfo question(json);  // throws for a text that is not JSON
    Post([this, question]() mutable {
        const int result = PresentDialog([](wxWindow* parent, const LocalizedStrings& strings) {
            return std::make_unique<QuestionDialog>(parent, strings);
        });
        const ResponseTypes answer = Interpret(result, "Error in message dialog response");
        question.replyMessage.paramName = "QuestionResponse";
        question.replyMessage.paramValue = std::to_string(answer);
        if (!_coreCommunicationSystem ||
            !_coreCommunicationSystem->IPCSendMessage(question.replyMessage, IPC_SERVICE_SESSION_ID))
            KLOG_ERR("Unable to send IPC response to service");
    });
    return Common::ActionResponse();
}

}  // namespace Korvel::CORE
