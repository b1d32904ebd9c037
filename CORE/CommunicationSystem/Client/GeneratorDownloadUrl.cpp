#include "CORE/CommunicationSystem/Client/GeneratorDownloadUrl.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

GeneratorDownloadUrl::GeneratorDownloadUrl(std::weak_ptr<IClientManager> manager) : _manager(std::move(manager)) {}

std::optional<Common::CommunicationsServerInfo> GeneratorDownloadUrl::GetDownloadUrl(
    const Common::DownloadFileRequestInfo& request) {
    KLOG_ENTER();
    std::optional<Common::CommunicationsServerInfo> node;
    if (const auto manager = _manager.lock(); !manager) {
        KLOG_WRN("Can not to access the information of the communications node");
    } else if (node = manager->GetConserverUrl(); !node) {
        KLOG_WRN("Communications node url not found");
    } else {
        KLOG_DBG(boost::format("Url found = %1%") % node->url);
    }

    const auto type = static_cast<std::int32_t>(request.type);
    std::optional<Common::CommunicationsServerInfo> result;
    if (type == -1) {
        KLOG_DBG(" Download type is unknown");
    } else if (request.type == Common::DownloadFileType::RemoteControlAgent) {
        const auto kontrel = Common::V2::DataBase::GetKontrelInfo();
        if (!kontrel) {
            KLOG_ERR("It is not possible to access Kontrel information");
        } else if (node) {
            if (Common::URIHandler(kontrel->downloadUrl).IsValidUri())
                result = Common::CommunicationsServerInfo{kontrel->downloadUrl, node->tenantAlias};
            else
                KLOG_WRN(boost::format("Invalid url %1%") % kontrel->downloadUrl);
        }
    } else {
        std::optional<std::string> address;
        if (request.type == Common::DownloadFileType::UpdateServerInstaller) {
            if (!node)
                KLOG_ERR("It is not possible to obtain the url of the agent installer");
            else
                address = node->url + RENOVA_ENDPOINT;
        } else if (!node) {
            KLOG_ERR("It is not possible to obtain the url");
        } else {
            address = node->url + "/CommunicationNodeV2/" + static_cast<std::string>(request);
        }
        if (address) {
            if (Common::URIHandler(*address).IsValidUri()) {
                KLOG_DBG(boost::format("Url %1% is valid") % *address);
                result = Common::CommunicationsServerInfo{*address, node->tenantAlias};
            } else {
                KLOG_WRN(boost::format("Invalid url %1%") % *address);
            }
        }
    }
    KLOG_EXIT();
    return result;
}

}  // namespace Korvel::CORE
