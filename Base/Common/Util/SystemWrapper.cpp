#include "Base/Common/Util/SystemWrapper.h"

#include "Base/Common/Util/CommandRunner.h"

#include <cstdlib>

namespace Korvel::Common {

std::string SystemWrapper::RunCommand(const std::string& command) { return CommandRunner::ExecCommand(command); }

std::string SystemWrapper::GetEnvironmentVar(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

std::unique_ptr<WbemEnumObject> SystemWrapper::RunWmiQuery(const std::wstring&) { return nullptr; }

}  // namespace Korvel::Common
