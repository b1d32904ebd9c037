#include "Base/Common/Util/CommandRunner.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

namespace Korvel::Common {

std::string CommandRunner::ExecCommand(const std::string& command) {
    try {
        auto result = Platform::CommandRunner().RunShell(command);
        if (result.timedOut) KLOG_ERR("Command timed out: " + command);
        if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
        return result.output;
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Unable to run command: ") + error.what());
        return {};
    }
}

}  // namespace Korvel::Common
