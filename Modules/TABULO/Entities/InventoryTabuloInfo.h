#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/Entities/SoftwareRegisteredInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/MemoryInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/OperatingSystemInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/ProcessorInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbMemoryDeviceInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbPortConnectorInfo.h"
#include "Modules/TABULO/Entities/CdromInfo.h"
#include "Modules/TABULO/Entities/ConfigurationInfo.h"
#include "Modules/TABULO/Entities/DeviceInfo.h"
#include "Modules/TABULO/Entities/FeaturesInfo.h"
#include "Modules/TABULO/Entities/GeoLocationPoint.h"
#include "Modules/TABULO/Entities/HardwareInfo.h"
#include "Modules/TABULO/Entities/JsonChild.h"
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
#include "Modules/TABULO/Entities/VideoInfo.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <list>
#include <vector>

namespace Korvel::Tabulo {

/// The asset-inventory document: every section of the machine's inventory. Writes itself as the
/// JSON object the server receives (28 members) and reads itself back from the previous full
/// document for the next comparison. The incremental document derives from it.
class InventoryTabuloInfo : public Korvel::Common::ISerializerJson {
public:
    std::list<CdromInfo> cdrom;
    ConfigurationInfo agentConfiguration;
    /// Written only: a document read back keeps the defaults.
    DeviceInfo device;
    std::list<HardwareInfo> drivers;
    std::vector<FeaturesInfo> features;
    /// The zero point (no location) is written as null.
    GeoLocationPoint location;
    /// Its groups are the section "group", its users the section "user".
    LocalUserInfo localUsers;
    std::list<KeyboardInfo> keyboard;
    std::list<MonitorInfo> displays;
    std::list<Korvel::Common::NetworkAdapterInfo> networkAdapter;
    std::list<NetworkDriveInfo> unitMappings;
    Korvel::Common::OperatingSystemInfo os;
    std::list<PrinterInfo> printer;
    std::list<RunCommandInfo> startupCommand;
    std::list<ServiceInfo> service;
    std::list<SharedResourceInfo> sharedResources;
    SmBiosInfo bios;
    std::list<SmbSystemSlotInfo> boards;
    std::list<VideoInfo> videoCards;
    std::vector<Korvel::Common::SoftwareRegisteredInfo> software;
    std::vector<StoreSoftwareInfo> storeSoftware;
    std::list<Korvel::Common::PhysicalDiskInfo> disk;
    std::list<Korvel::Common::SmbMemoryDeviceInfo> memorySlot;
    Korvel::Common::MemoryInfo memory;
    std::list<Korvel::Common::SmbPortConnectorInfo> portConnectors;
    std::list<Korvel::Common::ProcessorInfo> processorSlot;
    Korvel::Common::SetupInfo setup;

    /// The empty document: empty lists, every record at its defaults.
    InventoryTabuloInfo() = default;
    /// Reads a whole stored document; throws ptree_bad_path naming the first missing section
    /// ("device" is not read). Values of the wrong form inside a section give its defaults.
    explicit InventoryTabuloInfo(const boost::property_tree::ptree& tree);
    InventoryTabuloInfo(const InventoryTabuloInfo&) = default;
    InventoryTabuloInfo(InventoryTabuloInfo&&) = default;
    InventoryTabuloInfo& operator=(const InventoryTabuloInfo&) = default;
    InventoryTabuloInfo& operator=(InventoryTabuloInfo&&) = default;
    virtual ~InventoryTabuloInfo() = default;

    /// The 28 sections; empty lists and the zero location as null.
    operator json::JSON() const override;

    /// The records built from the children of a section node in document order (none for null or []).
    template <typename Container>
    static Container LoadFromTree(const boost::property_tree::ptree& node) {
        return LoadRecords<Container>(node);
    }
};

}  // namespace Korvel::Tabulo
