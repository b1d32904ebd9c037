#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::Tabulo {

/// The server's remote-administration requests on this computer: processes, files, network
/// connections, printers, shared folders, files purged by extension, software and agent uninstall.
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

    /// The local file-system location of an absolute path from the server: normalised lexically, then
    /// placed under the system root; empty for a relative path or one holding NUL.
    static std::optional<std::filesystem::path> ServerPath(const std::string& path);

private:
    /// Held by UninstallSoftware for its whole run: two software uninstalls never overlap.
    std::mutex _uninstallMutex;
};

}  // namespace Korvel::Tabulo
