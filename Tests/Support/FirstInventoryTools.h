#pragma once

#include "CORE/IdentificationSystem/Private/FirstInventory/DisksInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/OperatingSystemInventory.h"
#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"
#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"
#include "Modules/TABULO/Inventory/KeyboardSection.h"
#include "Modules/TABULO/Inventory/MonitorsSection.h"
#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"
#include "Modules/TABULO/Inventory/SystemSection.h"
#include "Modules/TABULO/Inventory/VideoSection.h"
#include "Tests/Support/TestRoot.h"

namespace Korvel::Testing {

/// Answers the tools of the disks and operating-system collectors with nothing, as on a machine
/// without them. With the root's empty network configuration and registry, a harvest then runs no
/// network tool and no partition tool.
inline void AnswerNoInventoryTools(TestRoot& root) {
    using Korvel::CORE::DisksInventory;
    using Korvel::CORE::OperatingSystemInventory;
    for (const std::string& command :
         {std::string(DisksInventory::SYSTEM_PROFILER_COMMAND), std::string(OperatingSystemInventory::NAME_COMMAND),
          std::string(OperatingSystemInventory::LOCALE_COMMAND), std::string(OperatingSystemInventory::VERSION_COMMAND),
          OperatingSystemInventory::ModelCommand(), std::string(OperatingSystemInventory::PRODUCT_COMMAND)})
        root.commandRunner->Answer(command, "");
}

/// Answers every fixed tool line of the asset inventory's collectors as a small Mac named `host`
/// would: the listings of Tests/Fixtures/tools/ where the inventory reads one (applications, USB
/// devices, hardware report), the rest empty. A test answers a line again to change it.
inline void AnswerFixtureMacTools(TestRoot& root, const std::string& host) {
    using namespace Korvel::Tabulo;
    auto& tools = *root.commandRunner;
    tools.Answer("scutil --get ComputerName", host + "\n");
    tools.Answer(SystemSection::DOMAIN_COMMAND, "example.test");
    for (const char* empty :
         {SystemSection::WORKGROUP_COMMAND, SystemSection::DESCRIPTION_COMMAND, KeyboardSection::BLUETOOTH_COMMAND,
          KeyboardSection::LAYOUT_COMMAND, MonitorsSection::EDID_COMMAND, MonitorsSection::DISPLAYS_COMMAND,
          NetworkDrivesSection::COMMAND, BoardSlotsSection::BRIDGE_COMMAND,
          AlternativeBiosSection::DEVICE_TREE_COMMAND})
        tools.Answer(empty, "");
    tools.AnswerWithFixture(KeyboardSection::USB_COMMAND, "tools/system_profiler/SPUSBDataType.xml");
    tools.AnswerWithFixture("system_profiler -xml SPUSBDataType", "tools/system_profiler/SPUSBDataType.xml");
    tools.AnswerWithFixture("system_profiler SPApplicationsDataType -xml",
                            "tools/system_profiler/SPApplicationsDataType.xml");
    tools.AnswerWithFixture(AlternativeBiosSection::HARDWARE_COMMAND, "tools/system_profiler/SPHardwareDataType.xml");
    tools.Answer("dscl . -list /SharePoints", "");
    for (const auto& [report, label] :
         {std::pair{VideoSection::DISPLAYS_REPORT, "Vendor"}, std::pair{VideoSection::DISPLAYS_REPORT, "Chipset Model"},
          std::pair{VideoSection::HARDWARE_REPORT, "Version"},
          std::pair{VideoSection::HARDWARE_REPORT, "EFI Driver Version"}})
        tools.Answer(VideoSection::ReportLine(report, label), "");
}

}  // namespace Korvel::Testing
