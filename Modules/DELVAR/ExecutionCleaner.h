#pragma once

#include "Modules/DELVAR/DataSource.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>

namespace Korvel::Delvar {

/// The daily clean-ups of the software-delivery folders: execution folders whose retention has
/// passed (with the downloads, below the agent's temporary folder, they were copied from),
/// execution folders nothing tracks any more, and old backup files. Symbolic links are removed as
/// links and never followed. Each call runs one whole clean-up on the caller's thread.
class ExecutionCleaner {
public:
    /// Age from which an untracked execution folder is deleted.
    static constexpr std::chrono::hours EXECUTION_RETENTION{360};
    /// Age from which a backup file is deleted.
    static constexpr std::chrono::hours BACKUP_RETENTION{120};
    /// Folder of the execution folders, below the delivery folder.
    static constexpr const char* EXECUTIONS_FOLDER = "Executions";
    /// Folder of the backup files, below the temporary folder.
    static constexpr const char* BACKUP_FOLDER = "BackupRegistrykey";

    /// Clean-ups below that temporary folder, with the execution folders below `deliveryFolder`.
    ExecutionCleaner(std::filesystem::path temporaryFolder, std::filesystem::path deliveryFolder);

    /// Removes the folder of every due clean-up row, and of the downloads those folders were
    /// copied from the files of the same size; a row goes with its folder, and a row whose folder
    /// is gone goes alone. A link, a file or a folder that cannot be listed in a folder's place is
    /// logged and left, with its row; the run goes on with the next row.
    void DeleteDueExecutionFolders(DataSource& store) const;
    /// Deletes the execution folders at least EXECUTION_RETENTION old whose name is neither a
    /// clean-up row's id nor an active execution's: those below the delivery folder, and those an
    /// older version kept in "Executions" below the temporary folder (that folder goes once empty).
    /// In every execution folder it walks, the service's plain files lose the rights of group and
    /// others that an older version gave its copies.
    void DeleteOrphanExecutionFolders(DataSource& store) const;
    /// Deletes the backup files last written at least BACKUP_RETENTION ago.
    void DeleteOldBackupFiles() const;

private:
    // The orphan clean-up of the execution folders directly below `executions`.
    static void DeleteOrphansBelow(const std::filesystem::path& executions, const std::set<std::uint64_t>& tracked,
                                   const std::set<std::int64_t>& active);

    std::filesystem::path _temporaryFolder;
    std::filesystem::path _deliveryFolder;
};

}  // namespace Korvel::Delvar
