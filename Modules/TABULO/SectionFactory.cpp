#include "Modules/TABULO/SectionFactory.h"

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"
#include "Modules/TABULO/CommonInventorySections/BiosSection.h"
#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"
#include "Modules/TABULO/CommonInventorySections/FirstInventorySections.h"
#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"
#include "Modules/TABULO/Inventory/CSharedResourcesSection.h"
#include "Modules/TABULO/Inventory/CdromSection.h"
#include "Modules/TABULO/Inventory/HardwareSection.h"
#include "Modules/TABULO/Inventory/KeyboardSection.h"
#include "Modules/TABULO/Inventory/LocalUsersSection.h"
#include "Modules/TABULO/Inventory/MonitorsSection.h"
#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"
#include "Modules/TABULO/Inventory/PrintersSection.h"
#include "Modules/TABULO/Inventory/RunCommandsSection.h"
#include "Modules/TABULO/Inventory/ServicesSection.h"
#include "Modules/TABULO/Inventory/StoreSoftwareSection.h"
#include "Modules/TABULO/Inventory/SystemSection.h"
#include "Modules/TABULO/Inventory/VideoSection.h"

namespace Korvel::Tabulo {

SectionFactory::SectionFactory(std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
                               std::weak_ptr<Korvel::Common::IDataBase> database)
    : _identification(std::move(identification)), _database(std::move(database)) {
    const std::shared_ptr<Korvel::Common::IIdentificationSystem> locked(_identification);
    _firstInventory = locked->GetFirstInventory();
    _smbios = locked->GetSmBios();
}

SectionFactory::Section<SmBiosInfo> SectionFactory::GetBiosSection() const {
    const auto reader = _smbios.lock();
    if (!reader) return nullptr;
    if (reader->IsValid()) return std::make_unique<BiosSection>(_smbios);
    return std::make_unique<AlternativeBiosSection>();
}

SectionFactory::Section<std::list<SmbSystemSlotInfo>> SectionFactory::GetBoardSlotsSection() const {
    const auto reader = _smbios.lock();
    if (!reader) return nullptr;
    if (reader->IsValid()) return std::make_unique<BoardSlotsSection>(_smbios);
    return std::make_unique<AlternativeBoardSlotsSection>();
}

SectionFactory::Section<std::list<CdromInfo>> SectionFactory::GetCdromSection() const {
    return std::make_unique<CdromSection>();
}

SectionFactory::Section<std::list<HardwareInfo>> SectionFactory::GetHardwareSection() const {
    return std::make_unique<HardwareSection>();
}

SectionFactory::Section<std::list<KeyboardInfo>> SectionFactory::GetKeyboardSection() const {
    return std::make_unique<KeyboardSection>();
}

SectionFactory::Section<std::list<LocalUserInfo>> SectionFactory::GetLocalUsersSection() const {
    return std::make_unique<LocalUsersSection>();
}

SectionFactory::Section<Korvel::Common::MemoryInfo> SectionFactory::GetMemorySection() const {
    return std::make_unique<MemorySection>(_firstInventory.memory);
}

SectionFactory::Section<std::list<MonitorInfo>> SectionFactory::GetMonitorsSection() const {
    return std::make_unique<MonitorsSection>();
}

SectionFactory::Section<std::list<Korvel::Common::NetworkAdapterInfo>> SectionFactory::GetNetworkAdaptersSection()
    const {
    return std::make_unique<NetworkAdaptersSection>(_firstInventory.networkAdapters);
}

SectionFactory::Section<std::list<NetworkDriveInfo>> SectionFactory::GetNetworkDrivesSection() const {
    return std::make_unique<NetworkDrivesSection>(_database);
}

SectionFactory::Section<Korvel::Common::OperatingSystemInfo> SectionFactory::GetOperatingSystemSection() const {
    return std::make_unique<OperatingSystemSection>(_firstInventory.operatingSystem);
}

SectionFactory::Section<std::list<Korvel::Common::PhysicalDiskInfo>> SectionFactory::GetPhysicalDiskSection() const {
    return std::make_unique<PhysicalDisksSection>(_firstInventory.disks);
}

SectionFactory::Section<std::list<PrinterInfo>> SectionFactory::GetPrinterSection() const {
    return std::make_unique<PrintersSection>();
}

SectionFactory::Section<std::list<Korvel::Common::ProcessorInfo>> SectionFactory::GetProcessorsSection() const {
    return std::make_unique<ProcessorsSection>(_firstInventory.processors);
}

SectionFactory::Section<std::list<RunCommandInfo>> SectionFactory::GetRunCommandsSection() const {
    return std::make_unique<RunCommandsSection>();
}

SectionFactory::Section<std::list<ServiceInfo>> SectionFactory::GetServicesSection() const {
    return std::make_unique<ServicesSection>();
}

SectionFactory::Section<Korvel::Common::SetupInfo> SectionFactory::GetSetupSection() const {
    return std::make_unique<SetupSection>(_firstInventory.setup);
}

SectionFactory::Section<std::list<SharedResourceInfo>> SectionFactory::GetSharedResourcesSection() const {
    return std::make_unique<CSharedResourcesSection>();
}

SectionFactory::Section<std::vector<Korvel::Common::SoftwareRegisteredInfo>>
SectionFactory::GetSoftwareRegisteredSection() const {
    return std::make_unique<Korvel::Common::SoftwareRegisteredSection>();
}

SectionFactory::Section<std::vector<StoreSoftwareInfo>> SectionFactory::GetStoreSoftwareSection() const {
    return std::make_unique<StoreSoftwareSection>();
}

SectionFactory::Section<SystemInfo> SectionFactory::GetSystemSection() const {
    return std::make_unique<SystemSection>();
}

SectionFactory::Section<std::list<VideoInfo>> SectionFactory::GetVideoSection() const {
    return std::make_unique<VideoSection>();
}

}  // namespace Korvel::Tabulo
