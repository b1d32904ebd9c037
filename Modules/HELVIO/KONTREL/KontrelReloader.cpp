#include "Modules/HELVIO/KONTREL/KontrelReloader.h"

#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Platform/RemoteSupportServices.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/KONTREL/KontrelConfigSync.h"

#include <boost/format.hpp>

#include <vector>

namespace Korvel::Helvio {

namespace Platform = Korvel::Common::Platform;

namespace {

bool RunTool(const std::vector<std::string>& arguments) {
    auto& tools = Platform::WorkstationAgentTools();
    std::string line = "sudo " + tools.ConfigurationToolPath().string();
    for (const auto& argument : arguments) line += " " + argument;
    KLOG_INF(boost::format("About to execute command: %1%") % line);
    const auto result = tools.RunConfigurationTool(arguments);
    KLOG_INF(result.output);
    return !result.output.empty() && result.output.find("Invalid command") == std::string::npos;
}

}  // namespace

void KontrelReloader::Reconfigure(const std::string& url) {
    if (!Korvel::Common::VerifyAgent().Verify()) {
        KLOG_WRN("the KONTREL agent is not installed");
        return;
    }
    if (SetNewConfiguration(url) && Update())
        KLOG_INF("the KONTREL agent service was starting succesfull");
    else
        KLOG_WRN("Can not reconfigure the KONTREL agent service");
}

bool KontrelReloader::SetNewConfiguration(const std::string& url) { return RunTool({"-d", url}); }

bool KontrelReloader::Update() { return RunTool({"-u", "/repserver"}); }

bool KontrelReloader::WaitAgentBoot(int port, std::chrono::milliseconds timeout) const {
    const auto deadline = Platform::Clock().SteadyNow() + timeout;
    const KontrelConfigSync sync(port);
    while (Platform::Clock().SteadyNow() <= deadline) {
        if (sync.TestUnknownCommand()) return true;
        Platform::Sleeper().SleepFor(BOOT_POLL);
    }
    return false;
}

}  // namespace Korvel::Helvio
