#include "Modules/TABULO/Actions/Unix/UnixPrinters.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <sstream>

namespace Korvel::Tabulo {

namespace {

// The printer queues, one name and ":" per line.
std::string PrinterList() { return Korvel::Common::CommandRunner::ExecCommand("lpstat -v | awk '{print $3}'"); }

}  // namespace

bool UnixPrinters::CheckPrinter(const std::string& list, const std::string& name) {
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == ':') line.pop_back();
        if (line == name) return true;
    }
    return false;
}

bool UnixPrinters::RemovePrinter(const std::string& name) {
    if (!CheckPrinter(PrinterList(), name)) {
        KLOG_ERR((boost::format("Try to remove printer with name %1%, but it does not exist.") % name).str());
        return false;
    }
    KLOG_INF((boost::format("Removing printer %1%.") % name).str());
    (void)Korvel::Common::Platform::CommandRunner().Run({"lpadmin", {"-x", name}});
    if (CheckPrinter(PrinterList(), name)) {
        KLOG_ERR((boost::format("The %1% printer could not be removed.") % name).str());
        return false;
    }
    KLOG_INF("Printer removed successfully, starting TABULO incremental inventory");
    return true;
}

}  // namespace Korvel::Tabulo
