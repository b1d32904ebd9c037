#include "CORE/Applications/ServiceProgram.h"

#include "Base/Common/Util/AgentProcessFunctions.h"
#include "CORE/Applications/ProgramFirstSteps.h"
#include "CORE/Applications/ServiceApplication.h"
#include "CORE/Applications/ServiceArguments.h"
#include "CORE/Applications/TabuloApplication.h"
#include "CORE/Applications/TrayIcon.h"

namespace Korvel::CORE {

int ServiceProgramMain(int argc, char** argv, std::shared_ptr<CoreFactory> factory) {
    return RunProgramMain(argc, argv, [&](int mode, const std::vector<std::wstring>& arguments) {
        switch (mode) {
            case SERVICE_RUN_MODE:
                CloseOtherAgentProcess();
                return RunAs<ServiceApplication>(argc, argv, std::move(factory));
            case TABULO_INVENTORY_RUN_MODE:
                return RunAs<TabuloApplication>(argc, argv, std::move(factory));
            case AGENT_ICON_RUN_MODE:
                LaunchIconMac(arguments);
                return 0;
            default:
                return 0;
        }
    });
}

}  // namespace Korvel::CORE
