#pragma once

#include "Base/Common/Entities/SoftwareRegisteredInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/CdromInfo.h"
#include "Modules/TABULO/Entities/HardwareInfo.h"
#include "Modules/TABULO/Entities/KeyboardInfo.h"
#include "Modules/TABULO/Entities/LocalUserInfo.h"
#include "Modules/TABULO/Entities/MonitorInfo.h"
#include "Modules/TABULO/Entities/PrinterInfo.h"
#include "Modules/TABULO/Entities/RunCommandInfo.h"
#include "Modules/TABULO/Entities/ServiceInfo.h"
#include "Modules/TABULO/Entities/SharedResourceInfo.h"
#include "Modules/TABULO/Entities/SmBiosInfo.h"
#include "Modules/TABULO/Entities/SmbSystemSlotInfo.h"
#include "Modules/TABULO/Entities/StoreSoftwareInfo.h"
#include "Modules/TABULO/Entities/SystemInfo.h"
#include "Modules/TABULO/Entities/VideoInfo.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <list>
#include <memory>
#include <vector>

namespace Korvel::Common {
class IDataBase;
class IIdentificationSystem;
class SmBios;
}  // namespace Korvel::Common

namespace Korvel::Tabulo {

/// Gives each section of one inventory run its collector. Takes one first inventory and the
/// SMBIOS reader from the identification system when it is made; six sections are copies of that
/// first inventory, the firmware and slot sections read the table or else the registry and tools.
class SectionFactory {
public:
    template <typename T>
    using Section = std::unique_ptr<Korvel::Common::ISection<T>>;

    /// Throws std::bad_weak_ptr when the identification system is gone.
    SectionFactory(std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
                   std::weak_ptr<Korvel::Common::IDataBase> database);

    /// BiosSection over a valid table, else AlternativeBiosSection; none when the reader is gone.
    Section<SmBiosInfo> GetBiosSection() const;
    /// BoardSlotsSection over a valid table, else AlternativeBoardSlotsSection; none when the reader is gone.
    Section<std::list<SmbSystemSlotInfo>> GetBoardSlotsSection() const;
    Section<std::list<CdromInfo>> GetCdromSection() const;
    Section<std::list<HardwareInfo>> GetHardwareSection() const;
    Section<std::list<KeyboardInfo>> GetKeyboardSection() const;
    Section<std::list<LocalUserInfo>> GetLocalUsersSection() const;
    Section<Korvel::Common::MemoryInfo> GetMemorySection() const;
    Section<std::list<MonitorInfo>> GetMonitorsSection() const;
    Section<std::list<Korvel::Common::NetworkAdapterInfo>> GetNetworkAdaptersSection() const;
    Section<std::list<NetworkDriveInfo>> GetNetworkDrivesSection() const;
    Section<Korvel::Common::OperatingSystemInfo> GetOperatingSystemSection() const;
    Section<std::list<Korvel::Common::PhysicalDiskInfo>> GetPhysicalDiskSection() const;
    Section<std::list<PrinterInfo>> GetPrinterSection() const;
    Section<std::list<Korvel::Common::ProcessorInfo>> GetProcessorsSection() const;
    Section<std::list<RunCommandInfo>> GetRunCommandsSection() const;
    Section<std::list<ServiceInfo>> GetServicesSection() const;
    Section<Korvel::Common::SetupInfo> GetSetupSection() const;
    Section<std::list<SharedResourceInfo>> GetSharedResourcesSection() const;
    Section<std::vector<Korvel::Common::SoftwareRegisteredInfo>> GetSoftwareRegisteredSection() const;
    Section<std::vector<StoreSoftwareInfo>> GetStoreSoftwareSection() const;
    Section<SystemInfo> GetSystemSection() const;
    Section<std::list<VideoInfo>> GetVideoSection() const;

private:
    std::weak_ptr<Korvel::Common::IIdentificationSystem> _identification;
    std::weak_ptr<Korvel::Common::SmBios> _smbios;
    std::weak_ptr<Korvel::Common::IDataBase> _database;
    Korvel::Common::FirstInventoryInfo _firstInventory;
};

}  // namespace Korvel::Tabulo
