#include "Modules/HELVIO/Actions/Gateways.h"

#include "Base/Common/Entities/DownloadFileType.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"

#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>

namespace Korvel::Helvio {

using Korvel::Common::RemoteFileStatus;

RemoteFileStatus Gateways::UpdateRequired() const {
    KLOG_INF("About to check for new gateways list on server");
    const auto communication = _communicationSystem.lock();
    if (!communication) return RemoteFileStatus::Unknown;
    Korvel::Common::FileVersionInformationRequest request;
    request.type = static_cast<std::int32_t>(Korvel::Common::DownloadFileType::Gateway);
    request.modificationDate = wxDateTime(static_cast<time_t>(0));
    return communication->GetRemoteFileInformationStatus(request);
}

bool Gateways::Update() const {
    KLOG_INF("New Gateways List on Server Starting Download...");
    const auto communication = _communicationSystem.lock();
    const auto text = communication ? communication->DownloadGatewaysString(0) : nullptr;
    if (!text) {
        KLOG_INF("Unable to download gateways list");
        return false;
    }
    if (text->empty()) return true;
    boost::property_tree::ptree tree;
    Korvel::Common::NestingLimit::ReadJson(*text, tree);
    Korvel::Common::GatewayInfo gateway;
    gateway = tree;
    if (gateway.address.empty() || gateway.port == 0) {
        KLOG_WRN(boost::format("Invalid information on gateway. Address %1% Port %2%") % gateway.address %
                 gateway.port);
        return true;
    }
    (void)HelvioDataSourceV2::SaveOrUpdateGateways({gateway});
    return true;
}

std::vector<Korvel::Common::GatewayInfo> Gateways::GetGetways() const { return HelvioDataSourceV2::LoadGateways(); }

}  // namespace Korvel::Helvio
