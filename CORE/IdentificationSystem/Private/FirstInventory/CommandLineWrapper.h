#pragma once

#include "CORE/IdentificationSystem/Private/FirstInventory/ICommandLineWrapper.h"

namespace Korvel::Common {

/// ICommandLineWrapper over CommandRunner::ExecCommand. Holds nothing.
class CommandLineWrapper : public ICommandLineWrapper {
public:
    std::string RunCommand(const std::string& command) override;
};

}  // namespace Korvel::Common
