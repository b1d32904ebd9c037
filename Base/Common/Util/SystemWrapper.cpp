#include "Base/Common/Util/SystemWrapper.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Util/CommandRunner.h"

namespace Korvel::Common {

std::string SystemWrapper::RunCommand(const std::string& command) { return CommandRunner::ExecCommand(command); }

std::string SystemWrapper::GetEnvironmentVar(const std::string& name) {
    return Platform::EnvironmentVariable(name).value_or(std::string());
}

std::unique_ptr<WbemEnumObject> SystemWrapper::RunWmiQuery(const std::wstring&) { return nullptr; }

}  // namespace Korvel::Common
