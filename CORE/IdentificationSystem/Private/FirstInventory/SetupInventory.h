#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CloudMetadataClient.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ICommandLineWrapper.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::CORE {

/// The setup record from the SMBIOS table: system (type 1), baseboard (type 2), chassis (type 3),
/// port connectors (type 8), the table's version and the cloud instance id. Serves one harvest.
class SetupInventory {
public:
    /// The family whose notebook chassis counts as an all-in-one.
    static constexpr const char* ALL_IN_ONE_FAMILY = "Mac";

    /// `cloud` answers the cloud instance id; the providers' addresses by default.
    explicit SetupInventory(std::weak_ptr<Common::SmBios> smbios, CloudMetadataClient cloud = CloudMetadataClient());

    /// The filled record; an error on the way is logged ("Error getting Setup Info") and the record
    /// comes back as filled so far. Throws std::bad_weak_ptr when the table is gone.
    Common::SetupInfo GetInfo();

    void LoadSystem();
    void LoadBaseboard();
    void LoadChassis();
    void LoadPortConnector();
    void LoadCloudId();

    /// SMBIOS code tables; "Invalid" for a code outside them.
    static std::string ChassisType(std::uint8_t code);
    static std::string ChassisSecurityStatus(std::uint8_t code);
    static std::string PortConnectorType(std::uint8_t code);

private:
    std::shared_ptr<Common::SmBios> Table() const;

    std::weak_ptr<Common::SmBios> _smbios;
    CloudMetadataClient _cloud;
    Common::SetupInfo _info;
};

/// The computer's marketing name from the first user folder (in name order) whose System Profiler
/// preferences hold "CPU Names"; "" when none does. Runs `defaults` without a shell.
std::string getProduct();

/// The setup record of a computer without an SMBIOS table, from system_profiler, the platform-expert
/// service and the serial sources. Catches nothing; leaves the cloud instance id to the harvester.
class AlternativeSetupInventory {
public:
    static constexpr const char* APPLE = "Apple Inc.";
    static constexpr const char* HARDWARE_COMMAND = "system_profiler -xml SPHardwareDataType";
    static constexpr const char* SOFTWARE_COMMAND = R"(system_profiler SPSoftwareDataType | grep -E "System\sVersion")";
    static constexpr const char* USB_COMMAND = "system_profiler -xml SPUSBDataType";
    static constexpr const char* THUNDERBOLT_COMMAND = "system_profiler -xml SPThunderboltDataType";
    static constexpr const char* ETHERNET_COMMAND = "system_profiler -xml SPEthernetDataType";

    /// Throws std::logic_error "System cannot be nullptr" for an empty wrapper.
    explicit AlternativeSetupInventory(std::unique_ptr<Common::ICommandLineWrapper> system);
    Common::SetupInfo GetInfo();

private:
    std::unique_ptr<Common::ICommandLineWrapper> _system;
};

/// smbiosVersion, the products and the system id from the hardware overview.
void GetVersion(Common::SetupInfo& setup);
/// Append the ports of each bus.
void GetUSBPorts(Common::SetupInfo& setup);
void GetThunderboltPorts(Common::SetupInfo& setup);
void GetEthernetPorts(Common::SetupInfo& setup);
/// Platform-expert properties "time-stamp" and "platform-name".
std::string GetAssetTag();
std::string GetBoardVersion();

}  // namespace Korvel::CORE
