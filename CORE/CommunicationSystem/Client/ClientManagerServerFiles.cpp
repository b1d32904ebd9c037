#include "CORE/CommunicationSystem/Client/ClientManager.h"

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

// ---- server files and installers ----

Common::RemoteFileStatus ClientManager::GetRemoteFileInformationStatus(
    const Common::FileVersionInformationRequest& request) {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_ERR("Invalid URL");
        KLOG_EXIT();
        return Common::RemoteFileStatus::Unknown;
    }
    std::unique_ptr<Common::FileInformationResponseInfo> answer;
    try {
        GuardedExchange exchange(*this, "GetRemoteFileInformationStatus");
        KLOG_DBG("Getting information for file ...");
        auto& client = exchange.client;
        const auto start = Common::Platform::Clock().SteadyNow();
        if (!client->OpenConnection())
            KLOG_ERR("Could not opend connection ");
        else
            answer = client->GetFileInformation(request);
        KLOG_DBG(boost::format("GetRemoteFileInformationStatus elapsed %1%[ms]") % ElapsedSince(start).count());
    } catch (const std::exception& error) {
        // An unreadable HEAD answer (size or date) counts as no answer.
        KLOG_ERR(boost::format("Could not get remote file information: %1%") % error.what());
        answer.reset();
    }
    if (!answer) {
        KLOG_ERR(" Response Data is nullptr");
        KLOG_EXIT();
        return Common::RemoteFileStatus::Unknown;
    }
    const auto status = ValidateFileInformationResponse(*answer, request);
    KLOG_EXIT();
    return status;
}

Common::RemoteFileStatus ClientManager::ValidateFileInformationResponse(
    const Common::FileInformationResponseInfo& information, const Common::FileVersionInformationRequest& request) {
    KLOG_ENTER();
    Common::RemoteFileStatus status = Common::RemoteFileStatus::Unknown;
    if (information.notFound) {
        status = Common::RemoteFileStatus::NotFoundOnServer;
    } else if (!information.available) {
        status = Common::RemoteFileStatus::UpdatingOnServer;
    } else if (information.lastModified.IsValid()) {
        const wxDateTime reference =
            request.modificationDate.IsValid() ? request.modificationDate : wxDateTime(static_cast<time_t>(0));
        status = information.lastModified.IsLaterThan(reference) && information.length != 0
                     ? Common::RemoteFileStatus::NewVersionOnServer
                     : Common::RemoteFileStatus::UpToDate;
    } else {
        KLOG_WRN("Modified date is not valid");
    }
    KLOG_EXIT();
    return status;
}

std::unique_ptr<Common::FileInformationResponseInfo> ClientManager::GetRemoteFileInformation(
    const Common::FileVersionInformationRequest& request) {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_ERR("Invalid URL");
        KLOG_EXIT();
        return nullptr;
    }
    std::unique_ptr<Common::FileInformationResponseInfo> answer;
    try {
        GuardedExchange exchange(*this, "GetRemoteFileInformation");
        auto& client = exchange.client;
        if (!client->OpenConnection())
            KLOG_ERR("Could not open connection ");
        else
            answer = client->GetFileInformation(request);
    } catch (const std::exception& error) {
        // An unreadable HEAD answer (size or date) counts as no answer.
        KLOG_ERR(boost::format("Could not get remote file information: %1%") % error.what());
        answer.reset();
    }
    KLOG_EXIT();
    return answer;
}

std::unique_ptr<Common::AgentInstallerInfo> ClientManager::GetAgentInstallerInfo(
    const Common::AgentInstallerRequestInfo& request, bool byRenova) {
    KLOG_ENTER();
    std::unique_ptr<Common::AgentInstallerInfo> answer;
    try {
        GuardedExchange exchange(*this, "GetAgentInstallerInfo");
        KLOG_INF("Getting agent version from server");
        const auto start = Common::Platform::Clock().SteadyNow();
        auto& client = exchange.client;
        if (!client->OpenConnection()) {
            KLOG_ERR("Could not open connection ");
        } else if (byRenova) {
            KLOG_INF("The connection to RENOVA is open");
            answer = client->GetRenovaAgentVersion(request);
        } else {
            KLOG_INF("The connection to DEXMON is open");
            answer = client->FileVersion(request);
        }
        KLOG_DBG(boost::format("Elapsed %1%[ms]") % ElapsedSince(start).count());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("An exception was detected exc :%1%") % error.what());
        answer.reset();
    }
    KLOG_EXIT();
    return answer;
}

}  // namespace Korvel::CORE
