#pragma once

#include "Base/Common/ActionSystem/ActionResponseTable.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::Tabulo {

/// The login sessions of this computer as the server's session list shows them: the title row
/// ("Id", "Status", "UserName", "DomainName", "ClientName", "StationName", "Type"), then one row per
/// login record on a pts, tty or console line, in the records' order.
Korvel::Common::ActionResponseTable LoginSessionsTable();

/// The server's remote-administration requests on this computer: processes, files, network
/// connections, printers, shared folders, files purged by extension, software and agent uninstall,
/// services, login sessions, power and clock.
/// Holds no state between actions; every handler runs on a worker of the action system and answers
/// with a titled table or a message, the programmed ones also reporting statuses 7, then 2 or 8.
class RemoteAdministration : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int LIST_PROCESSES = 1011;
    static constexpr unsigned int RUN_PROCESS = 1013;
    static constexpr unsigned int KILL_PROCESS = 1012;
    static constexpr unsigned int LIST_FILES = 1002;
    static constexpr unsigned int LIST_FOLDERS = 1003;
    static constexpr unsigned int DELETE_FILE = 1000;
    static constexpr unsigned int LIST_REGISTRY_KEYS = 1019;
    static constexpr unsigned int LIST_REGISTRY_VALUES = 1020;
    static constexpr unsigned int CREATE_REGISTRY_KEY = 1015;
    static constexpr unsigned int SET_REGISTRY_VALUE = 1016;
    static constexpr unsigned int DELETE_REGISTRY_KEY = 1017;
    static constexpr unsigned int DELETE_REGISTRY_VALUE = 1018;
    static constexpr unsigned int RENAME_REGISTRY_KEY = 1021;
    static constexpr unsigned int RENAME_REGISTRY_VALUE = 1022;
    static constexpr unsigned int LIST_SERVICES = 1006;
    static constexpr unsigned int START_SERVICE = 1007;
    static constexpr unsigned int STOP_SERVICE = 1010;
    static constexpr unsigned int RESTART_SERVICE = 1045;
    static constexpr unsigned int PAUSE_SERVICE = 1008;
    static constexpr unsigned int CONTINUE_SERVICE = 1009;
    static constexpr unsigned int LIST_SESSIONS = 1024;
    static constexpr unsigned int CLOSE_SESSION = 1023;
    static constexpr unsigned int RESTART = 1026;
    static constexpr unsigned int SHUTDOWN = 1025;
    static constexpr unsigned int SYNCHRONIZE_TIME = 1032;
    static constexpr unsigned int LIST_MAPPED_DRIVES = 1039;
    static constexpr unsigned int LIST_NETWORK_CONNECTIONS = 1029;
    static constexpr unsigned int REMOVE_PRINTER = 1030;
    static constexpr unsigned int REMOVE_SHARED_RESOURCES = 1031;
    static constexpr unsigned int DELETE_EXTENSION = 1001;
    static constexpr unsigned int UNINSTALL_SOFTWARE = 1062;
    static constexpr unsigned int UNINSTALL_AGENT_WITH_CHECK = 1070;
    static constexpr unsigned int UNINSTALL_AGENT_WITHOUT_CHECK = 1073;
    /// The module's incremental inventory, asked for after a printer or shared-folder removal.
    static constexpr unsigned int INCREMENTAL_INVENTORY_ACTION = 1036;
    /// The module's software-change action, asked for after a software uninstall.
    static constexpr unsigned int SOFTWARE_CHANGES_ACTION = 32023;

    /// Column titles of the process list.
    static const std::array<const char*, 6> titleName;
    /// The answer of every action that does nothing on this platform.
    static constexpr const char* NOT_SUPPORTED_OPERATION = "Not supported operation";
    /// Delay of the inventory run after a printer removal.
    static constexpr std::chrono::seconds SECONDS_GET_INVENTORY{60};

    /// Registers its codes into the module's map with CreateActionRunner; throws std::bad_weak_ptr
    /// when the dependencies are gone.
    RemoteAdministration(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                         ActionMap& map);
    ~RemoteAdministration() override;

    /// 1011: one row per process (pid, name, path, CPU share from ps, footprint, share of memory).
    Korvel::Common::ActionResponse ListProcesses(Korvel::Common::ActionParameters& parameters);
    /// 1013: runs "cmd" through the shell as the service (type 0) or as the local user "name" (type 1).
    Korvel::Common::ActionResponse RunProcess(Korvel::Common::ActionParameters& parameters);
    /// 1012: sends SIGKILL to the process "id".
    Korvel::Common::ActionResponse KillProcess(Korvel::Common::ActionParameters& parameters);
    /// 1002: the regular files of the folder "path" with size and modification time.
    Korvel::Common::ActionResponse ListFiles(Korvel::Common::ActionParameters& parameters);
    /// 1003: the sub-folders of "path" ("/" alone for an empty path).
    Korvel::Common::ActionResponse ListFolders(Korvel::Common::ActionParameters& parameters);
    /// 1000: removes each path of "file" (joined by "|", "\|" inside a path); the per-path digits on failure.
    Korvel::Common::ActionResponse DeleteFile(Korvel::Common::ActionParameters& parameters);
    /// 1019, 1020, 1015 to 1018, 1021, 1022 and 1039: "Not supported operation" (no registry or mapped
    /// drives on this platform); CreateRegistryValue answers the same and has no code.
    Korvel::Common::ActionResponse ListRegistryKeys(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse ListRegistryValues(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse CreateRegistryKey(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse CreateRegistryValue(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse SetRegistryValue(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse DeleteRegistryKey(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse DeleteRegistryValue(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse RenameRegistryKey(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse RenameRegistryValue(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse ListMappedDrives(Korvel::Common::ActionParameters& parameters);
    /// 1006: the launchd daemons as the services collector lists them (label, command, state, start-up mode).
    Korvel::Common::ActionResponse ListServices(Korvel::Common::ActionParameters& parameters);
    /// 1007: "launchctl start" of the label "name"; a failing tool's status is answered.
    Korvel::Common::ActionResponse StartService(Korvel::Common::ActionParameters& parameters);
    /// 1010: "launchctl stop" of the label "name".
    Korvel::Common::ActionResponse StopService(Korvel::Common::ActionParameters& parameters);
    /// 1045: StopService (its answer dropped), then StartService.
    Korvel::Common::ActionResponse RestartService(Korvel::Common::ActionParameters& parameters);
    /// 1008: unsupported on this platform, said with the label.
    Korvel::Common::ActionResponse PauseService(Korvel::Common::ActionParameters& parameters);
    /// 1009: unsupported on this platform, said with the label.
    Korvel::Common::ActionResponse ContinueService(Korvel::Common::ActionParameters& parameters);
    /// 1024: the terminal and console lines of the login records.
    Korvel::Common::ActionResponse ListSessions(Korvel::Common::ActionParameters& parameters);
    /// 1023: logs the console user out ("id" is required but selects nothing).
    Korvel::Common::ActionResponse CloseSession(Korvel::Common::ActionParameters& parameters);
    /// 1026: restarts the computer; statuses 2, then 2 or 8.
    Korvel::Common::ActionResponse Restart(Korvel::Common::ActionParameters& parameters);
    /// 1025: shuts the computer down; statuses 2, then 2 or 8.
    Korvel::Common::ActionResponse Shutdown(Korvel::Common::ActionParameters& parameters);
    /// 1032: sets the clock to the UTC time "date" ("%Y%m%d%H%M%S"); statuses 7, then 2 or 8.
    Korvel::Common::ActionResponse SynchronizeTime(Korvel::Common::ActionParameters& parameters);
    /// Sends the event (ISystemEvents ids) to the system process; 0 when it was sent.
    static std::int32_t SendAppleEventToSystemProcess(std::uint32_t eventId);
    /// 1029: the Internet connections netstat lists.
    Korvel::Common::ActionResponse ListNetworkConnections(Korvel::Common::ActionParameters& parameters);
    /// 1030: removes the printer "name", then asks for an inventory 60 s later.
    Korvel::Common::ActionResponse RemovePrinter(Korvel::Common::ActionParameters& parameters);
    /// 1031: stops sharing the folder "name", then asks for an inventory at once.
    Korvel::Common::ActionResponse RemoveSharedResources(Korvel::Common::ActionParameters& parameters);
    /// 1001: deletes the files of extension "ext" below the users' folders.
    Korvel::Common::ActionResponse DeleteExtension(Korvel::Common::ActionParameters& parameters);
    /// 1062: RunProcess under the uninstall lock ("type" 0 by default), then the software-change action.
    Korvel::Common::ActionResponse UninstallSoftware(Korvel::Common::ActionParameters& parameters);
    /// 1070: starts the agent's uninstall script when "Guid" is the agent's own GUID.
    Korvel::Common::ActionResponse UninstallAgentWithCheck(Korvel::Common::ActionParameters& parameters);
    /// 1073: deletes the inventory documents of the out and data folders.
    Korvel::Common::ActionResponse UninstallAgentWithoutCheck(Korvel::Common::ActionParameters& parameters);

    /// The local file-system location of an absolute path from the server, unchanged for the system to
    /// resolve; empty for a relative path, one holding NUL, or one with a ".." component that the
    /// file-system root would place under a prefix. The file actions walk it one component at a time
    /// and follow only the links root owns: a path through another account's link gets the action's
    /// failure answer.
    static std::optional<std::filesystem::path> ServerPath(const std::string& path);

private:
    /// The answer of every unsupported request.
    Korvel::Common::ActionResponse NotSupported(Korvel::Common::ActionParameters& parameters);
    /// Restart and Shutdown: status 2, the event, then 2 or 8 with `failure`.
    Korvel::Common::ActionResponse PowerEvent(Korvel::Common::ActionParameters& parameters, std::uint32_t eventId,
                                              const std::string& failure);

    /// Held by UninstallSoftware for its whole run: two software uninstalls never overlap.
    std::mutex _uninstallMutex;
};

}  // namespace Korvel::Tabulo
