#include "CORE/Applications/ServiceProgram.h"

#include "Base/Common/Util/AgentProcessFunctions.h"
#include "CORE/Applications/ProgramFirstSteps.h"
#include "CORE/Applications/ServiceApplication.h"
#include "CORE/Applications/ServiceArguments.h"
#include "CORE/Applications/TabuloApplication.h"
#include "CORE/Applications/TrayIcon.h"

#include "Base/Common/Util/Logger.h"

#include <sys/resource.h>

#include <boost/format.hpp>

namespace Korvel::CORE {

namespace {

/// Every user process costs the service descriptors (two queues and their connections); the usual
/// soft limit is far below what the system allows the service, so it takes the hard limit.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    const auto before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
        KLOG_INF(boost::format("Descriptor limit raised from %1% to %2%") % before % limit.rlim_cur);
    else
        KLOG_WRN(boost::format("Descriptor limit stays at %1%") % before);
}

}  // namespace

int ServiceProgramMain(int argc, char** argv, std::shared_ptr<CoreFactory> factory) {
    return RunProgramMain(argc, argv, [&](int mode, const std::vector<std::wstring>& arguments) {
        switch (mode) {
            case SERVICE_RUN_MODE:
                CloseOtherAgentProcess();
                RaiseDescriptorLimit();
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
