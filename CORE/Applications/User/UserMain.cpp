// Korvel.Agent.NuclixService.User: the per-user program ("user-mode") and the tray-icon mode. The
// program's real collaborators are made here, in one place.
#include "CORE/Applications/ProgramFirstSteps.h"
#include "CORE/Applications/ServiceArguments.h"
#include "CORE/Applications/TrayIcon.h"
#include "CORE/Applications/User/UserApplication.h"
#include "CORE/Applications/User/UserCoreFactory.h"

int main(int argc, char** argv) {
    using namespace Korvel::CORE;
    return RunProgramMain(argc, argv, [&](int mode, const std::vector<std::wstring>& arguments) {
        switch (mode) {
            case USER_RUN_MODE:
                return RunAsUser(argc, argv, std::make_shared<UserCoreFactory>());
            case AGENT_ICON_RUN_MODE:
                LaunchIconMac(arguments);
                return 0;
            default:
                // The service's modes are served by the service program only.
                return 0;
        }
    });
}
