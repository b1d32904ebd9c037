#pragma once

// The six sections copied from the identification system's first inventory: each keeps its own
// copy of one piece, taken when it is made, and never reads the machine.

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Base/Common/IdentificationSystem/FirstInventory/MemoryInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/OperatingSystemInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/PhysicalDiskInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/ProcessorInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"

#include <list>
#include <vector>

namespace Korvel::Tabulo {

/// A record section: replaces the caller's record with its copy.
template <typename Record>
class RecordCopySection : public Korvel::Common::ISection<Record> {
public:
    explicit RecordCopySection(Record copy) : _copy(std::move(copy)) {}
    void GetInfo(Record& record) override { record = _copy; }

private:
    Record _copy;
};

/// A list section: appends copies of its elements, in order, after the caller's.
template <typename Element>
class ListCopySection : public Korvel::Common::ISection<std::list<Element>> {
public:
    explicit ListCopySection(std::vector<Element> copy) : _copy(std::move(copy)) {}
    void GetInfo(std::list<Element>& list) override { list.insert(list.end(), _copy.begin(), _copy.end()); }

private:
    std::vector<Element> _copy;
};

/// The memory totals with the memory devices.
class MemorySection : public RecordCopySection<Korvel::Common::MemoryInfo> {
public:
    using RecordCopySection::RecordCopySection;
};
/// The operating-system record.
class OperatingSystemSection : public RecordCopySection<Korvel::Common::OperatingSystemInfo> {
public:
    using RecordCopySection::RecordCopySection;
};
/// The system, chassis and baseboard facts with the port connectors.
class SetupSection : public RecordCopySection<Korvel::Common::SetupInfo> {
public:
    using RecordCopySection::RecordCopySection;
};
/// The network adapters.
class NetworkAdaptersSection : public ListCopySection<Korvel::Common::NetworkAdapterInfo> {
public:
    using ListCopySection::ListCopySection;
};
/// The physical disks.
class PhysicalDisksSection : public ListCopySection<Korvel::Common::PhysicalDiskInfo> {
public:
    using ListCopySection::ListCopySection;
};
/// The processors.
class ProcessorsSection : public ListCopySection<Korvel::Common::ProcessorInfo> {
public:
    using ListCopySection::ListCopySection;
};

}  // namespace Korvel::Tabulo
