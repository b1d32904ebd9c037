#pragma once

#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"
#include "Modules/TABULO/Entities/JsonChild.h"
#include "Modules/TABULO/IncrementalInventory/Entities/CdromDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/FeaturesDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/HardwareDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/KeyboardDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/LocalUserDeletedGroupInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/LocalUserDeletedUserInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/MonitorDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/NetworkAdapterDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/NetworkDriveDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/PhysicalDiskDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/PrinterDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/ProcessorDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/RunCommandDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/ServiceDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/SharedResourceDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/SmbMemoryDeviceDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/SmbPortConnectorDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/SmbSystemSlotDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/SoftwareDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/StoreSoftwareDeletedInfo.h"
#include "Modules/TABULO/IncrementalInventory/Entities/VideoDeletedInfo.h"

#include <boost/optional.hpp>

#include <list>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

/// What changed since the last full document: the inherited list sections hold the created items,
/// the delete part a deleted-item record for each removed item, the update part the current
/// version of each changed item and of each changed single record; the device is the current one.
/// Written as {"create", "delete", "device", "update"}, or as null when nothing changed.
class IncrementalInventoryTabuloInfo : public InventoryTabuloInfo {
public:
    /// The removed items, one container per list section.
    struct DeletePart {
        std::list<SmbSystemSlotDeletedInfo> boards;
        std::list<CdromDeletedInfo> cdrom;
        std::list<PhysicalDiskDeletedInfo> disk;
        std::list<MonitorDeletedInfo> displays;
        std::list<HardwareDeletedInfo> drivers;
        std::vector<FeaturesDeletedInfo> features;
        std::list<LocalUserDeletedGroupInfo> group;
        std::list<KeyboardDeletedInfo> keyboard;
        std::list<SmbMemoryDeviceDeletedInfo> memorySlot;
        std::list<SmbPortConnectorDeletedInfo> portConnectors;
        std::list<NetworkAdapterDeletedInfo> networkAdapter;
        std::list<PrinterDeletedInfo> printer;
        std::list<ProcessorDeletedInfo> processorSlot;
        std::list<ServiceDeletedInfo> service;
        std::list<SharedResourceDeletedInfo> sharedResources;
        std::vector<SoftwareDeletedInfo> software;
        std::vector<StoreSoftwareDeletedInfo> storeSoftware;
        std::list<RunCommandDeletedInfo> startupCommand;
        std::list<NetworkDriveDeletedInfo> unitMappings;
        std::list<LocalUserDeletedUserInfo> user;
        std::list<VideoDeletedInfo> videoCards;
    };

    /// The changed items and single records, in their current version.
    struct UpdatePart {
        boost::optional<ConfigurationInfo> agentConfiguration;
        boost::optional<SmBiosInfo> bios;
        std::list<SmbSystemSlotInfo> boards;
        std::list<CdromInfo> cdrom;
        std::list<Korvel::Common::PhysicalDiskInfo> disk;
        std::list<MonitorInfo> displays;
        std::list<HardwareInfo> drivers;
        std::vector<FeaturesInfo> features;
        boost::optional<GeoLocationPoint> location;
        std::list<LocalUserInfo::GroupSettings> group;
        std::list<KeyboardInfo> keyboard;
        boost::optional<Korvel::Common::MemoryInfo> memory;
        std::list<Korvel::Common::SmbMemoryDeviceInfo> memorySlot;
        boost::optional<Korvel::Common::OperatingSystemInfo> os;
        std::list<Korvel::Common::SmbPortConnectorInfo> portConnectors;
        std::list<Korvel::Common::NetworkAdapterInfo> networkAdapter;
        std::list<PrinterInfo> printer;
        std::list<Korvel::Common::ProcessorInfo> processorSlot;
        std::list<ServiceInfo> service;
        boost::optional<Korvel::Common::SetupInfo> setup;
        std::list<SharedResourceInfo> sharedResources;
        std::vector<Korvel::Common::SoftwareRegisteredInfo> software;
        std::vector<StoreSoftwareInfo> storeSoftware;
        std::list<RunCommandInfo> startupCommand;
        std::list<NetworkDriveInfo> unitMappings;
        std::list<LocalUserInfo::UserSettings> user;
        std::list<VideoInfo> videoCards;
    };

    DeletePart deleted;
    UpdatePart updated;

    /// The created items as {section: [full record, ...]}; null when none.
    json::JSON CreateInventorySection() const;
    /// The removed items as {section: [deleted-item record, ...]}; null when none.
    json::JSON DeleteInventorySection() const;
    /// The changed items and single records; null when none.
    json::JSON UpdateInventorySection() const;

    /// The incremental document; null when all three parts are empty (the device does not count).
    operator json::JSON() const override;
};

/// Stores the list's JSON array under `key` unless the list is empty (an array of null forms is
/// stored as null).
template <typename T>
void AddListIfNotEmptyList(json::JSON& part, const std::string& key, const std::list<T>& items) {
    if (!items.empty()) part[key] = StringListToJsonChild(items);
}

/// Stores the vector's JSON array under `key` unless the vector is empty.
template <typename T>
void AddListIfNotEmptyVector(json::JSON& part, const std::string& key, const std::vector<T>& items) {
    if (!items.empty()) part[key] = VectorToJsonChild(items);
}

/// Stores the record's JSON form under `key` when there is one.
template <typename T>
void AddIfNotEmpty(json::JSON& part, const std::string& key, const boost::optional<T>& record) {
    if (record) part[key] = static_cast<json::JSON>(*record);
}

}  // namespace Korvel::Tabulo
