#include "Base/Common/Util/AgentProcessFunctions.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/StringConverter.h"
#include "Base/Common/Util/StringFunctions.h"

#include <boost/format.hpp>

#include <csignal>
#include <cstdlib>
#include <sstream>

namespace Platform = Korvel::Common::Platform;

void CloseOtherAgentProcess() {
    KLOG_INF("Close other korvel agent process");
    const std::uint64_t own = GetPID();
    const auto listed = Platform::CommandRunner().RunShell("pgrep Korvel.Agent");
    if (own == 0) {
        KLOG_DBG(listed.output);
        return;
    }
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        const std::string text = trim_copy(line);
        if (text.empty()) continue;
        // Only a line of digits is a process id.
        if (text.find_first_not_of("0123456789") != std::string::npos) {
            KLOG_DBG((boost::format("Ignoring pgrep line: %1%") % text).str());
            continue;
        }
        const auto pid = Korvel::Common::Conversions::StringConverter::ParseInteger<std::uint64_t>(text);
        if (!pid) {
            KLOG_DBG((boost::format("Ignoring pgrep line: %1%") % text).str());
            continue;
        }
        if (*pid != 0 && *pid != own)
            Platform::ProcessTable().Signal(*pid, SIGTERM);
        else
            KLOG_DBG((boost::format("No se puede finalizar el proceso con pid: %1%") % line).str());
    }
}

void ExitCurrentProcess(int status) { std::quick_exit(status); }

void QuickExitCurrentProcess(int status) { ExitCurrentProcess(status); }
