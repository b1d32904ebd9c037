#include "Modules/HELVIO/KONTREL/KontrelAgentUninstaller.h"

#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Platform/RemoteSupportServices.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Helvio {

void KontrelAgentUninstaller::UninstallKontrelAgent() {
    try {
        if (!Korvel::Common::VerifyAgent().Verify()) {
            KLOG_INF("The KONTREL agent is not installed");
            return;
        }
        KLOG_INF("Starting KONTREL agent uninstall");
        if (!Korvel::Common::Platform::WorkstationAgentTools().StartUninstall())
            KLOG_ERR("Failed to uninstall KONTREL agent: the uninstall script did not start");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Failed to uninstall KONTREL agent: %1%") % error.what());
    }
}

}  // namespace Korvel::Helvio
