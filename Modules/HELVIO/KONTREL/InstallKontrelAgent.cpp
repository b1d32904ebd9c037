#include "Modules/HELVIO/KONTREL/InstallKontrelAgent.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Platform/RemoteSupportServices.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/format.hpp>

#include <vector>

namespace Korvel::Helvio {

std::string InstallKontrelAgent::GetUrl() const {
    const auto settings = Korvel::Common::V2::DataBase::GetKontrelInfo();
    if (!settings) {
        KLOG_WRN("Agent configuration cannot be accessed");
        return {};
    }
    const Korvel::Common::URIHandler uri(settings->downloadUrl);
    if (uri.HasPort()) return (boost::format("%1%://%2%:%3%") % uri.GetScheme() % uri.GetHost() % uri.GetPort()).str();
    return (boost::format("%1%://%2%") % uri.GetScheme() % uri.GetHost()).str();
}

bool InstallKontrelAgent::InstallAgent(const std::string& packagePath) const {
    const std::string url = GetUrl();
    if (url.empty()) {
        KLOG_WRN("KONTREL Url is empty. KONTREL wont be installed");
        return false;
    }
    auto& tools = Korvel::Common::Platform::WorkstationAgentTools();
    const std::vector<std::string> arguments{"-d", url + "/Dexmon", "-u", "/repserver"};
    KLOG_INF(
        boost::format("About to execute command: installer -pkg %1% -target / && sh %2% -d %3%/Dexmon -u /repserver") %
        packagePath % tools.ConfigurationScriptPath().string() % url);
    auto result = tools.InstallPackage(packagePath);
    std::string output = result.output;
    if (result.status == 0) output += tools.RunConfigurationScript(arguments).output;
    if (Korvel::Common::VerifyAgent().Verify()) {
        KLOG_INF("KONTREL agent installed successfully");
        return true;
    }
    KLOG_ERR(boost::format("Error while executing command. Error message: %1%") % output);
    return false;
}

}  // namespace Korvel::Helvio
