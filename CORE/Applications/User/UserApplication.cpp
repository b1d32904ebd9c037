#include "CORE/Applications/User/UserApplication.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/Applications/ApplicationEntry.h"
#include "CORE/Applications/ServiceArguments.h"
#include "CORE/Core/CoreUser.h"

#include <chrono>

namespace Korvel::CORE {

UserApplication::UserApplication(std::string configuration, std::shared_ptr<CoreFactory> factory)
    : _core(std::make_unique<CoreUser>(std::move(configuration), std::move(factory))) {}

UserApplication::~UserApplication() {
    _running = false;
    if (_pendingEventsThread.joinable()) _pendingEventsThread.join();
    _core.reset();
}

bool UserApplication::OnInit() {
    KLOG_DET("Core User OnInit");
    if (!wxApp::OnInit()) return true;
    // The dialogs are the only windows: the loop must outlive each of them.
    SetExitOnFrameDelete(false);
    KLOG_INF("Starting Korvel NUCLIX Agent User mode");
    const bool result = _core->Start();
    _pendingEventsThread = std::thread([this] { RunWxPendingEvents(); });
    return result;
}

void UserApplication::RunWxPendingEvents() {
    while (_running) {
        wxWakeUpIdle();
        Common::Platform::Sleeper().SleepFor(std::chrono::milliseconds(50));
    }
}

int UserApplication::OnExit() {
    KLOG_DET("Application OnExit... Stopping agent");
    _core->Stop();
    KLOG_DET("Application OnExit... Agent stopped");
    return 0;
}

int UserApplication::FilterEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_END_SESSION) ExitCurrentProcess(0);
    return -1;
}

int RunAsUser(int argc, char** argv, std::shared_ptr<CoreFactory> factory) {
    SetThreadName("Korvel.Agent.NuclixService.User");
    if (Common::Platform::UserDirectory().EffectiveUserId() == 0) {
        KLOG_ERR("Cannot run User as root");
        return -1;
    }
    std::string configuration = GetConfigurationFromFile();
    if (configuration.empty()) {
        KLOG_ERR("Configuration is empty. Might not be downloaded yet.");
        return -1;
    }
    return RunAs<UserApplication>(argc, argv, std::move(configuration), std::move(factory));
}

}  // namespace Korvel::CORE
