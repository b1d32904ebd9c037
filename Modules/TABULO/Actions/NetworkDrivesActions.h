#pragma once

#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

/// The 64-bit hash of a text that identifies a mapped drive by its path (each byte taken as a
/// signed 8-bit value; fixed steps, whatever Boost release is linked).
std::uint64_t hashCodeFromString(const std::string& text);

/// The relay of mapped network drives: the user process sends its session's drives to the
/// service, which keeps them in TABULO_NETWORK_DRIVES and can ask every session for them. Both
/// halves are gated by the relay flag, which nothing sets on this platform.
class NetworkDrivesActions : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int VALIDATE_REGISTRY_KEY_ACTION = 1065;
    static constexpr unsigned int TRUNCATE_TABLE_ACTION = 1066;
    static constexpr unsigned int LIST_REQUEST_ACTION = 1067;
    static constexpr unsigned int NETWORK_DRIVES_ACTION = 32001;
    static constexpr const char* PARAMETER_GET_NETWORK_DRIVES = "getNetworkDrives";
    static constexpr const char* PARAMETER_TRUNCATE_TABLE = "truncateNetDrivesTable";
    static constexpr const char* PARAMETER_REQUEST_NETWORK_DRIVES = "requestNetworkDrives";
    /// The session argument with which a user process addresses the service.
    static constexpr unsigned long long SERVICE_SESSION = ~0ULL;

    /// Registers 1065 in both processes; 32001 and 1067 in the user process, 32001 and 1066 in the service.
    NetworkDrivesActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                         ActionMap& map);

    Korvel::Common::ActionResponse OnValidateRegistryKey(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnUserGetNetworkList(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnUserListRequest(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnCoreSaveData(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnTruncateNetDrivesTable(Korvel::Common::ActionParameters& parameters);

    /// The service asks every registered user session for its drives (1067).
    void OnSystemRequestNetworkDrives();
    /// The user process asks the service to empty the table (1066); errors are logged.
    void OnUserRequestTruncateNetDrivesTable();
    /// Sends each drive, with its id set to the hash of its path, to the service (32001).
    void SendInfoToCore(std::vector<NetworkDriveInfo>&& drives);
    /// A message of product 1 with the code, name and value.
    Korvel::Common::IPCMessage SetUpIPCMessage(std::uint32_t actionCode, const std::string& name,
                                               const std::string& value) const;

protected:
    /// Whether the relay runs; starts clear, and no code of this platform sets it.
    bool _relayEnabled = false;
};

}  // namespace Korvel::Tabulo
