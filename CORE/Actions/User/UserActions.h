#pragma once

#include "CORE/Actions/CoreActionsBase.h"

#include <functional>
#include <memory>

class wxDialog;
class wxWindow;

namespace Korvel::CORE {

struct LocalizedStrings;

/// The service's requests to the user's screen: the information, remote-control consent, survey
/// and restart-question dialogs and the new profile; the user's answers go back over IPC. Handlers
/// run on pool threads and only post the window work to the GUI's main loop.
class UserActions : public CoreActionsBase {
public:
    /// The answers of the dialogs that ask.
    enum ResponseTypes { NOT_ACCEPTED = 0, ACCEPTED = 1 };
    /// Makes a dialog with its parent and texts.
    using DialogMaker = std::function<std::unique_ptr<wxDialog>(wxWindow* parent, const LocalizedStrings& strings)>;

    UserActions(std::weak_ptr<Common::ModuleDependencies> dependencies,
                std::shared_ptr<ICoreCommunicationSystem> communicationSystem, ActionMap& map,
                const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager);

    /// 32016: the information dialog with "message"; nothing is sent back.
    Common::ActionResponse ShowMessage(Common::ActionParameters& parameters);
    /// 32017: the remote-control consent; the answer goes to the remote-support module (32018).
    Common::ActionResponse ShowAuthorizationMessage(Common::ActionParameters& parameters);
    /// 32024: the new profile in "Configuration".
    Common::ActionResponse UpdateConfigurationIPC(Common::ActionParameters& parameters);
    /// 32025: the survey offer for "Url"; an accepted http(s) address opens in the browser.
    Common::ActionResponse ShowSurveyCompletionMessage(Common::ActionParameters& parameters);
    /// 32026: the restart question of "QuestionMessage"; the answer goes to the asking module.
    Common::ActionResponse ShowQuestionMessage(Common::ActionParameters& parameters);

    /// Sends the consent answer (32018 to product 30).
    void SendAuthorizationResponse(ResponseTypes answer);

    /// Runs a dialog modally on the GUI side; its result (5100 accepted, 5101 cancelled).
    static int PresentDialog(const DialogMaker& maker);

private:
    void TryInitMainFrame();
    /// Posts `call` to the application's main loop; throws when there is no application.
    static void Post(std::function<void()> call);
    /// The answer of a consent-like dialog's result, with its log line (`what` names the dialog).
    static ResponseTypes Interpret(int result, const char* errorLine);

    wxWindow* _mainFrame = nullptr;
    std::weak_ptr<Common::ModuleDependencies> _dependencies;
};

}  // namespace Korvel::CORE
