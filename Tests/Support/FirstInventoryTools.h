#pragma once

#include "CORE/IdentificationSystem/Private/FirstInventory/DisksInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/OperatingSystemInventory.h"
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

}  // namespace Korvel::Testing
