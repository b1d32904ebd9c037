#pragma once

// Filled inventory records as a collector would hand them over.

#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"

namespace Korvel::Testing::Samples {

/// A DHCP adapter with two addresses, DNS, gateway and WINS servers.
Common::NetworkAdapterInfo Adapter();
/// An operating system with every text set (a localized language) and an install date.
Common::OperatingSystemInfo Os();
Common::LogicalDiskInfo Volume(const std::string& mountPoint);
Common::DiskPartitionInfo Partition(std::int64_t order, const std::string& name);
/// A disk with two volumes and two partitions.
Common::PhysicalDiskInfo Disk();
Common::SmbMemoryDeviceInfo Device(const std::string& bank);
/// Memory totals with two devices.
Common::MemoryInfo Memory();
Common::CSmbCacheInfo Cache(std::int8_t level, std::int64_t size);
/// A processor with two caches, two features and a vpro text.
Common::ProcessorInfo Processor();
Common::SmbPortConnectorInfo Port(const std::string& erd);
/// A setup record with all three parts, a cloud id and two ports.
Common::SetupInfo Setup();

}  // namespace Korvel::Testing::Samples
