#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Execute.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministrationAnswers.h"

#include <boost/format.hpp>
#include <boost/variant/get.hpp>

#include <sys/types.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;
namespace Platform = Korvel::Common::Platform;
using namespace RemoteAdministrationAnswers;

const std::array<const char*, 6> RemoteAdministration::titleName = {"Pid", "Name",   "Path",
                                                                    "Cpu", "Memory", "PercentMemory"};

namespace {

constexpr const char* INVALID_PARAMETERS = "Invalid parameters";

// The CPU share "ps" reports for the process: the second line of its output without blanks, or
// "100" when there is none (the process has gone).
std::string CpuShare(std::uint32_t pid) {
    const Platform::CommandLine command{Platform::SystemPath("/bin/ps").string(),
                                        {"-o", "%cpu", "-p", std::to_string(pid)}};
    std::istringstream lines(Platform::CommandRunner().Run(command).output);
    std::string line;
    if (!std::getline(lines, line) || !std::getline(lines, line)) return "100";
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               line.end());
    return line;
}

// A whole decimal number (blanks around it allowed); empty for anything else.
std::optional<long long> WholeNumber(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    long long value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

RemoteAdministration::RemoteAdministration(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                           const ActionMapper& mapper, ActionMap& map)
    : ActionPerformerBase(TABULO, mapper, std::move(dependencies)) {
    KLOG_ENTER();
    CreateActionRunner(map, LIST_PROCESSES, &RemoteAdministration::ListProcesses, this);
    CreateActionRunner(map, RUN_PROCESS, &RemoteAdministration::RunProcess, this);
    CreateActionRunner(map, KILL_PROCESS, &RemoteAdministration::KillProcess, this);
    CreateActionRunner(map, LIST_FILES, &RemoteAdministration::ListFiles, this);
    CreateActionRunner(map, LIST_FOLDERS, &RemoteAdministration::ListFolders, this);
    CreateActionRunner(map, DELETE_FILE, &RemoteAdministration::DeleteFile, this);
    CreateActionRunner(map, LIST_REGISTRY_KEYS, &RemoteAdministration::ListRegistryKeys, this);
    CreateActionRunner(map, LIST_REGISTRY_VALUES, &RemoteAdministration::ListRegistryValues, this);
    CreateActionRunner(map, CREATE_REGISTRY_KEY, &RemoteAdministration::CreateRegistryKey, this);
    CreateActionRunner(map, SET_REGISTRY_VALUE, &RemoteAdministration::SetRegistryValue, this);
    CreateActionRunner(map, DELETE_REGISTRY_KEY, &RemoteAdministration::DeleteRegistryKey, this);
    CreateActionRunner(map, DELETE_REGISTRY_VALUE, &RemoteAdministration::DeleteRegistryValue, this);
    CreateActionRunner(map, RENAME_REGISTRY_KEY, &RemoteAdministration::RenameRegistryKey, this);
    CreateActionRunner(map, RENAME_REGISTRY_VALUE, &RemoteAdministration::RenameRegistryValue, this);
    CreateActionRunner(map, LIST_SERVICES, &RemoteAdministration::ListServices, this);
    CreateActionRunner(map, START_SERVICE, &RemoteAdministration::StartService, this);
    CreateActionRunner(map, STOP_SERVICE, &RemoteAdministration::StopService, this);
    CreateActionRunner(map, RESTART_SERVICE, &RemoteAdministration::RestartService, this);
    CreateActionRunner(map, PAUSE_SERVICE, &RemoteAdministration::PauseService, this);
    CreateActionRunner(map, CONTINUE_SERVICE, &RemoteAdministration::ContinueService, this);
    CreateActionRunner(map, LIST_SESSIONS, &RemoteAdministration::ListSessions, this);
    CreateActionRunner(map, CLOSE_SESSION, &RemoteAdministration::CloseSession, this);
    CreateActionRunner(map, RESTART, &RemoteAdministration::Restart, this);
    CreateActionRunner(map, SHUTDOWN, &RemoteAdministration::Shutdown, this);
    CreateActionRunner(map, SYNCHRONIZE_TIME, &RemoteAdministration::SynchronizeTime, this);
    CreateActionRunner(map, LIST_NETWORK_CONNECTIONS, &RemoteAdministration::ListNetworkConnections, this);
    CreateActionRunner(map, REMOVE_PRINTER, &RemoteAdministration::RemovePrinter, this);
    CreateActionRunner(map, REMOVE_SHARED_RESOURCES, &RemoteAdministration::RemoveSharedResources, this);
    CreateActionRunner(map, DELETE_EXTENSION, &RemoteAdministration::DeleteExtension, this);
    CreateActionRunner(map, LIST_MAPPED_DRIVES, &RemoteAdministration::ListMappedDrives, this);
    CreateActionRunner(map, UNINSTALL_SOFTWARE, &RemoteAdministration::UninstallSoftware, this);
    CreateActionRunner(map, UNINSTALL_AGENT_WITH_CHECK, &RemoteAdministration::UninstallAgentWithCheck, this);
    CreateActionRunner(map, UNINSTALL_AGENT_WITHOUT_CHECK, &RemoteAdministration::UninstallAgentWithoutCheck, this);
    KLOG_EXIT();
}

RemoteAdministration::~RemoteAdministration() = default;

ActionResponse RemoteAdministration::ListProcesses(ActionParameters&) {
    KLOG_ENTER();
    ActionResponse response;
    auto& table = response.GetTable();
    AddTitles(table, titleName);
    const auto totalMemory = Platform::SystemControls().Hardware(Platform::ISystemControls::HW_MEMSIZE);
    for (const auto& process : Platform::ProcessTable().List()) {
        if (process.pid == 0) continue;
        Korvel::Common::ActionResponseTable::Row row;
        row.emplace_back(wxString(std::to_string(process.pid)));
        if (process.name.empty()) {
            KLOG_ERR((boost::format("PID %1%: process name unknown") % process.pid).str());
            row.emplace_back(wxString("Unknown"));
        } else {
            row.emplace_back(Cell(process.name));
        }
        if (process.exe.empty()) {
            KLOG_ERR((boost::format("PID %1%: process path unknown") % process.pid).str());
            row.emplace_back(wxString("Unknown"));
        } else {
            row.emplace_back(Cell(process.exe.string()));
        }
        row.emplace_back(Cell(CpuShare(process.pid)));
        const auto footprint = Platform::ProcessTable().PhysicalFootprint(process.pid);
        if (!footprint) {
            KLOG_DBG((boost::format("PID %1%: could not read memory via proc_pid_rusage") % process.pid).str());
            row.emplace_back(wxString("0"));
            row.emplace_back(wxString("0"));
        } else {
            row.emplace_back(wxString(std::to_string(*footprint)));
            if (!totalMemory || *totalMemory < 1) {
                row.emplace_back(wxString("0"));
            } else {
                const double share = static_cast<double>(*footprint) / static_cast<double>(*totalMemory) * 100.0;
                row.emplace_back(wxString((boost::format("%0.2f") % share).str()));
            }
        }
        table.AddRow(row);
    }
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::RunProcess(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    if (!parameters.Exist("cmd") || !parameters.Exist("type")) {
        response.SetMessage(std::string(INVALID_PARAMETERS));
        return response;
    }
    // Read in this order; the first that cannot be read ends the reading, the rest stay empty.
    enum { TYPE, COMMAND, NAME, PASSWORD, DOMAIN, ID };
    const char* const names[] = {"type", "cmd", "name", "password", "domain", "id"};
    std::string values[6];
    try {
        for (int i = TYPE; i <= ID; ++i) {
            if (!parameters.Exist(names[i])) throw std::out_of_range(names[i]);
            values[i] = Text(parameters, names[i]);
        }
    } catch (const std::exception&) {
        KLOG_DBG("There are missing parameters");
    }
    const std::string& command = values[COMMAND];

    const auto fail = [&](const std::string& text) {
        response.SetMessage(text);
        response.SetSuccess(false);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, text.c_str());
    };
    // Only the four known types run, and a session id must be a number: anything else would report
    // success for a command that never ran.
    const auto type = WholeNumber(values[TYPE]);
    const auto session = WholeNumber(values[ID]);
    if (!type || *type < 0 || *type > 3 ||
        (*type == 3 && (!session || *session < 0 || *session > std::numeric_limits<short>::max()))) {
        fail(INVALID_PARAMETERS);
        return response;
    }

    int status = -1;
    try {
        Korvel::Common::Execute execute(wxString::FromUTF8(command));
        int handle = 0;
        switch (*type) {
            case 0:
                status = execute.Run("");
                break;
            case 1:
                status = execute.RunAs(wxString::FromUTF8(values[NAME]), wxString::FromUTF8(values[DOMAIN]),
                                       wxString::FromUTF8(values[PASSWORD]), wxString());
                break;
            case 2:
                status = execute.RunAs(&handle, 0);
                break;
            default:
                status = execute.RunAs(&handle, static_cast<short>(*session));
                break;
        }
    } catch (const std::exception& error) {
        const std::string text = (boost::format("Unable to execute commmand %1%:%2%") % command % error.what()).str();
        KLOG_INF(text);
        fail(text);
        return response;
    }
    KLOG_INF((boost::format("Execution Result:%1%") % status).str());
    if (status == 0) {
        response.SetSuccess(true);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    } else {
        fail((boost::format("Unable to execute command %1%. Error code: %2%") % command % status).str());
    }
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::KillProcess(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "id", response)) return response;
    const std::string text = Text(parameters, "id");
    // The leading digits, in 64 bits, and only a pid the system can have: 0 or a value that would
    // narrow to a negative pid addresses a process group or every process.
    long long pid = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || stop == text.data() || pid <= 0 ||
        pid > static_cast<long long>(std::numeric_limits<pid_t>::max())) {
        response.SetMessage("Invalid process id: " + text);
        return response;
    }
    const int refused = Platform::ProcessTable().SendSignal(static_cast<std::uint64_t>(pid), SIGKILL);
    if (refused != 0) response.SetMessage(std::error_code(refused, std::generic_category()).message());
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::UninstallSoftware(ActionParameters& parameters) {
    KLOG_ENTER();
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    std::lock_guard lock(_uninstallMutex);
    if (!parameters.Exist("type")) parameters.Set("type", wxString("0"));
    ActionResponse response = RunProcess(parameters);
    if (response.GetSuccess()) {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
        RunOneShotAction(SOFTWARE_CHANGES_ACTION, std::chrono::seconds(0), nullptr);
    }
    KLOG_EXIT();
    return response;
}

}  // namespace Korvel::Tabulo
