#include "Modules/TABULO/Actions/NetworkDrivesActions.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TextArchive.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDrivesHandler.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::IPCMessage;

std::uint64_t hashCodeFromString(const std::string& text) {
    constexpr std::uint64_t M = 0xc6a4a7935bd1e995ULL;
    std::uint64_t hash = 0;
    for (const char byte : text) {
        auto k = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(byte)));
        k *= M;
        k ^= k >> 47;
        k *= M;
        hash ^= k;
        hash *= M;
        hash += 0xe6546b64ULL;
    }
    return hash;
}

NetworkDrivesActions::NetworkDrivesActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                           const ActionMapper& mapper, ActionMap& map)
    : ActionPerformerBase(TABULO, mapper, std::move(dependencies)) {
    KLOG_ENTER();
    CreateActionRunner(map, VALIDATE_REGISTRY_KEY_ACTION, &NetworkDrivesActions::OnValidateRegistryKey, this);
    if (_codeMode == Korvel::Common::USER_MODE) {
        CreateActionRunner(map, NETWORK_DRIVES_ACTION, &NetworkDrivesActions::OnUserGetNetworkList, this);
        CreateActionRunner(map, LIST_REQUEST_ACTION, &NetworkDrivesActions::OnUserListRequest, this);
    } else {
        CreateActionRunner(map, NETWORK_DRIVES_ACTION, &NetworkDrivesActions::OnCoreSaveData, this);
        CreateActionRunner(map, TRUNCATE_TABLE_ACTION, &NetworkDrivesActions::OnTruncateNetDrivesTable, this);
    }
    KLOG_EXIT();
}

IPCMessage NetworkDrivesActions::SetUpIPCMessage(std::uint32_t actionCode, const std::string& name,
                                                 const std::string& value) const {
    return IPCMessage(TABULO, static_cast<std::int32_t>(actionCode), name, value);
}

ActionResponse NetworkDrivesActions::OnValidateRegistryKey(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    KLOG_INF("Not implemented for this SO");
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse NetworkDrivesActions::OnUserGetNetworkList(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    if (!_relayEnabled) return ActionResponse();
    auto drives = NetworkDrivesHandler().GetMappedDrivesFromAPI();
    if (!drives) {
        RunOneShotAction(VALIDATE_REGISTRY_KEY_ACTION, std::chrono::seconds(0), nullptr);
        return ActionResponse();
    }
    OnUserRequestTruncateNetDrivesTable();
    SendInfoToCore(std::move(*drives));
    KLOG_EXIT();
    return ActionResponse();
}

void NetworkDrivesActions::OnUserRequestTruncateNetDrivesTable() {
    try {
        const auto communication = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem);
        const auto message = SetUpIPCMessage(TRUNCATE_TABLE_ACTION, PARAMETER_TRUNCATE_TABLE, PARAMETER_TRUNCATE_TABLE);
        if (communication->IPCSendMessage(message, SERVICE_SESSION))
            KLOG_DBG("IPC message sent");
        else
            KLOG_ERR("IPC message NOT sent");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Sending IPC message : %1%") % error.what());
    } catch (...) {
        KLOG_ERR("Unknown error sending IPC message");
    }
}

void NetworkDrivesActions::SendInfoToCore(std::vector<NetworkDriveInfo>&& drives) {
    const auto communication = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem);
    for (const auto& drive : drives) {
        NetworkDriveInfo copy(drive);
        copy.id = hashCodeFromString(copy.path);
        const std::string text = Korvel::Common::Serialize(copy);
        KLOG_DBG(boost::format("Network drives Serialized info: %1%") % text);
        if (communication->IPCSendMessage(SetUpIPCMessage(NETWORK_DRIVES_ACTION, PARAMETER_GET_NETWORK_DRIVES, text),
                                          SERVICE_SESSION))
            KLOG_DBG("IPC Message sent");
        else
            KLOG_ERR("IPC Message NOT sent");
    }
}

ActionResponse NetworkDrivesActions::OnUserListRequest(ActionParameters& parameters) {
    KLOG_ENTER();
    if (parameters.Exist(PARAMETER_REQUEST_NETWORK_DRIVES)) {
        KLOG_DBG("IPC Received message");
        try {
            OnUserGetNetworkList(parameters);
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Trying to get Network list: %1%") % error.what());
        } catch (...) {
            KLOG_ERR("Unknown error trying to get Network list");
        }
    } else {
        KLOG_DBG("Wrong IPC message received");
    }
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse NetworkDrivesActions::OnCoreSaveData(ActionParameters& parameters) {
    KLOG_ENTER();
    if (_relayEnabled && parameters.Exist(PARAMETER_GET_NETWORK_DRIVES)) {
        // Text from a user process: Deserialize refuses an over-long or malformed archive by throwing.
        const std::string text = ::ToUtf8(parameters.Get<wxString>(PARAMETER_GET_NETWORK_DRIVES));
        auto drive = Korvel::Common::Deserialize<NetworkDriveInfo>(text);
        KLOG_DBG(boost::format("Deserialized info: %1% %2% %3% %4%") % drive.id % drive.unit % drive.path %
                 drive.server);
        NetworkDrivesHandler().Save(std::move(drive));
    } else {
        KLOG_DBG("There are no Network Mapped Drives to report.");
        OnSystemRequestNetworkDrives();
    }
    KLOG_EXIT();
    return ActionResponse();
}

void NetworkDrivesActions::OnSystemRequestNetworkDrives() {
    const auto communication = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem);
    const auto message =
        SetUpIPCMessage(LIST_REQUEST_ACTION, PARAMETER_REQUEST_NETWORK_DRIVES, PARAMETER_REQUEST_NETWORK_DRIVES);
    const auto users = communication->GetUsersList();
    if (users.empty()) {
        KLOG_ERR("There are no users available to receive IPC message");
        return;
    }
    for (const auto& [session, data] : users) {
        if (communication->IPCSendMessage(message, session))
            KLOG_DBG(boost::format("IPC Message sent for user: %1%") % session);
        else
            KLOG_ERR(boost::format("Message NOT sent for user: %1%") % session);
    }
}

ActionResponse NetworkDrivesActions::OnTruncateNetDrivesTable(ActionParameters& parameters) {
    KLOG_ENTER();
    if (parameters.Exist(PARAMETER_TRUNCATE_TABLE)) {
        KLOG_DBG("IPC Received message");
        try {
            NetworkDrivesHandler().TruncateNetworkDrivesTable();
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Trying to truncate NetworkDrives table: %1%") % error.what());
        } catch (...) {
            KLOG_ERR("Unknown error trying to truncate NetworkDrives table");
        }
    } else {
        KLOG_DBG("Wrong IPC message received");
    }
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Tabulo
