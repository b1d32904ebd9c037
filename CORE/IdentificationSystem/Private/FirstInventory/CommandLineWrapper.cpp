#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"

#include "Base/Common/Util/CommandRunner.h"

namespace Korvel::Common {

std::string CommandLineWrapper::RunCommand(const std::string& command) { return CommandRunner::ExecCommand(command); }

}  // namespace Korvel::Common
