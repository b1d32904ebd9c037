#include "Modules/HELVIO/KONTREL/KontrelAgentConfiguration.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/KONTREL/DownloadAgent.h"
#include "Modules/HELVIO/KONTREL/InstallKontrelAgent.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include <filesystem>

namespace Korvel::Helvio {

namespace {

constexpr const char* VERIFICATION_FAILED = "KONTREL installer verification failed: %1%";

}  // namespace

bool KontrelAgentConfiguration::ConfigureKontrelAgent(
    const Korvel::Common::CommunicationsInfo& communications,
    const std::shared_ptr<Korvel::Common::ICommunicationSystem>& communication) {
    try {
        if (Korvel::Common::VerifyAgent().Verify()) {
            KLOG_INF("The KONTREL agent is already installed");
            return false;
        }
        // Code that root runs comes only over a checked channel.
        const auto settings = Korvel::Common::V2::DataBase::GetKontrelInfo();
        if (!settings || !boost::istarts_with(settings->downloadUrl, "https://")) {
            KLOG_ERR(boost::format(VERIFICATION_FAILED) % "the download URL is not https");
            return false;
        }
        const auto installer = DownloadAgent().Download(communication, communications.tenantAlias);
        if (!installer) {
            KLOG_ERR("KONTREL agent installation did not start download response is not valid");
            return false;
        }
        if (installer->sha256) {
            if (Korvel::Common::Sha256OfFile(installer->path) != *installer->sha256) {
                KLOG_ERR(boost::format(VERIFICATION_FAILED) % "the installer's digest differs from the published one");
                std::error_code error;
                std::filesystem::remove(installer->path, error);
                return false;
            }
        } else {
            KLOG_WRN("KONTREL installer not verified by digest: the server sent none");
        }
        KLOG_INF("Starting KONTREL agent installation...");
        const bool installed = InstallKontrelAgent(communications).InstallAgent(installer->path.string());
        KLOG_INF(boost::format("Response from install agent: %1%") % (installed ? 1 : 0));
        return installed;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to install KONTREL Agent Error %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Helvio
