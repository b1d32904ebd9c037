#include "Modules/DELVAR/ExecutionCleaner.h"

#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "Base/Common/Util/StringConverter.h"

#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include <set>

namespace Korvel::Delvar {

namespace bfs = boost::filesystem;
using Korvel::Common::RemoveFilesManager;
using Korvel::Common::Conversions::IntegerConversionErrorSerializer;
using Korvel::Common::Conversions::StringConverter;

namespace {

constexpr const char* REMOVE_FAILED = "remove failed";

bfs::path Boost(const std::filesystem::path& path) { return bfs::path(path.string()); }

// The status of the entry itself: a link is a link, whatever it points to.
bfs::file_status OwnStatus(const bfs::path& path, boost::system::error_code& error) {
    return bfs::symlink_status(path, error);
}

// Removes the downloaded copies of the execution folder's plain files that have the same size.
void RemoveDownloadsOf(const bfs::path& executionFolder, const bfs::path& downloads) {
    for (const bfs::directory_entry& entry : bfs::directory_iterator(executionFolder)) {
        boost::system::error_code error;
        if (!bfs::is_regular_file(OwnStatus(entry.path(), error)) || error) continue;
        const std::string name = entry.path().filename().string();
        const bfs::path download = downloads / name;
        if (!bfs::is_regular_file(OwnStatus(download, error)) || error) continue;
        const auto executionSize = bfs::file_size(entry.path(), error);
        if (error) continue;
        const auto downloadSize = bfs::file_size(download, error);
        if (error) continue;
        if (downloadSize != executionSize) {
            KLOG_WRN(
                boost::format("Download file size %1% is different to execution file size %2%. It wont be deleted") %
                downloadSize % executionSize);
            continue;
        }
        if (!RemoveFilesManager::RemoveFile(downloads, name))
            KLOG_ERR(boost::format("Error deleting file %1% from download, %2%") % download.string() % REMOVE_FAILED);
    }
}

// The plain files of the service in an execution folder lose every right of group and others: a
// version before this one left its copies readable by every account (0755).
void NarrowCopiesOf(const bfs::path& executionFolder) {
    const auto service = Korvel::Common::Platform::UserDirectory().EffectiveUserId();
    boost::system::error_code error;
    bfs::directory_iterator entry(executionFolder, error);
    for (const bfs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        boost::system::error_code statusError;
        const bfs::file_status status = OwnStatus(entry->path(), statusError);
        if (statusError || !bfs::is_regular_file(status)) continue;
        if ((status.permissions() & (bfs::group_all | bfs::others_all)) == bfs::no_perms) continue;
        std::error_code ownerError;
        const auto owner = Korvel::Common::Platform::FileOwnerId(entry->path().string(), ownerError);
        if (!owner || *owner != service) continue;
        bfs::permissions(entry->path(), bfs::remove_perms | bfs::group_all | bfs::others_all, statusError);
    }
}

}  // namespace

ExecutionCleaner::ExecutionCleaner(std::filesystem::path temporaryFolder, std::filesystem::path deliveryFolder)
    : _temporaryFolder(std::move(temporaryFolder)), _deliveryFolder(std::move(deliveryFolder)) {}

void ExecutionCleaner::DeleteDueExecutionFolders(DataSource& store) const {
    KLOG_DBG("Looking for execution files to delete");
    const bfs::path downloads = Boost(_temporaryFolder / "Downloads" / "Package");
    for (const CleanupInfo& cleanup : store.GetCleanupsToDelete()) {
        KLOG_DBG(boost::format("Deleting files from execution: %1%") % cleanup.executionId);
        const bfs::path folder = Boost(cleanup.executionFolder);
        boost::system::error_code error;
        const bfs::file_status status = OwnStatus(folder, error);
        // No package made the folder (or it is gone already): there is nothing to remove.
        if (status.type() == bfs::file_not_found) {
            KLOG_DBG(boost::format("Execution folder %1% does not exist, deleting cleanup: %2% from DB") %
                     folder.string() % cleanup.executionId);
            store.DeleteCleanup(cleanup.executionId);
            continue;
        }
        // Only a real folder is listed and removed: a link or a plain file in its place stays, as
        // its row does, and the later rows are still served.
        if (!error && bfs::is_directory(status)) {
            try {
                RemoveDownloadsOf(folder, downloads);
            } catch (const bfs::filesystem_error& failure) {
                error = failure.code();
            }
        } else if (!error) {
            error = make_error_code(boost::system::errc::not_a_directory);
        }
        if (!error) bfs::remove_all(folder, error);
        if (error) {
            KLOG_ERR(boost::format("Error deleting files from execution %1%, %2%") % cleanup.executionId %
                     error.message());
            continue;
        }
        KLOG_DBG(boost::format("Files deleted succesfully, deleting cleanup: %1% from DB") % cleanup.executionId);
        store.DeleteCleanup(cleanup.executionId);
    }
}

void ExecutionCleaner::DeleteOrphanExecutionFolders(DataSource& store) const {
    KLOG_DBG("Looking for old orphan execution folders to delete");
    const std::set<std::uint64_t> tracked = store.GetAllCleanupIds();
    std::set<std::int64_t> active;
    for (const ExecutionInfo& execution : store.GetPendingOrExecution()) active.insert(execution.id);

    const std::filesystem::path current = _deliveryFolder / EXECUTIONS_FOLDER;
    boost::system::error_code error;
    if (!bfs::is_directory(OwnStatus(Boost(current), error)) || error)
        KLOG_DBG("Executions root directory does not exist");
    else
        DeleteOrphansBelow(current, tracked, active);

    // The execution folders of an older version, below the temporary folder, go by the same rules;
    // their root goes once it is empty.
    const std::filesystem::path former = _temporaryFolder / EXECUTIONS_FOLDER;
    if (!bfs::is_directory(OwnStatus(Boost(former), error)) || error) return;
    DeleteOrphansBelow(former, tracked, active);
    std::error_code ignored;
    std::filesystem::remove(former, ignored);  // only when nothing is left in it
}

void ExecutionCleaner::DeleteOrphansBelow(const std::filesystem::path& executions,
                                          const std::set<std::uint64_t>& tracked,
                                          const std::set<std::int64_t>& active) {
    const bfs::path root = Boost(executions);
    boost::system::error_code error;
    bfs::directory_iterator entry(root, error);
    for (const bfs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        const bfs::path folder = entry->path();
        boost::system::error_code statusError;
        const bfs::file_status status = OwnStatus(folder, statusError);
        if (statusError || !bfs::is_directory(status)) continue;
        NarrowCopiesOf(folder);
        const auto id = StringConverter::ParseInteger<std::int64_t>(folder.filename().string());
        if (!id) {
            KLOG_WRN(boost::format("Skipping folder '%1%': invalid execution ID (%2%)") % folder.string() %
                     IntegerConversionErrorSerializer::Serialize(id.error()));
            continue;
        }
        if (*id >= 0 && tracked.count(static_cast<std::uint64_t>(*id)) != 0) {
            KLOG_DBG(boost::format("Folder %1% already tracked in Cleanup, skipping") % folder.string());
            continue;
        }
        if (active.count(*id) != 0) {
            KLOG_DBG(boost::format("Folder %1% belongs to an active execution, skipping") % folder.string());
            continue;
        }
        KLOG_INF(boost::format("Deleting old orphan execution folder: %1%") % folder.string());
        RemoveFilesManager::DeleteDirectory(folder, EXECUTION_RETENTION);
    }
    if (error)
        KLOG_ERR(boost::format("Error iterating execution directory %1%: %2%") % root.string() % error.message());
}

void ExecutionCleaner::DeleteOldBackupFiles() const {
    KLOG_DBG("Looking for execution  backup files to delete");
    const bfs::path folder = Boost(_temporaryFolder / BACKUP_FOLDER);
    boost::system::error_code error;
    if (!bfs::is_directory(OwnStatus(folder, error)) || error) {
        KLOG_INF("Backup directory does not exist");
        return;
    }
    const auto limit = Korvel::Common::Platform::Clock().Now() - BACKUP_RETENTION;
    bfs::directory_iterator entry(folder, error);
    for (const bfs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        const bfs::path path = entry->path();
        boost::system::error_code timeError;
        const std::time_t written = bfs::last_write_time(path, timeError);
        if (timeError) {
            KLOG_WRN(boost::format("Unable to get write time for path %1%") % path.string());
            continue;
        }
        if (std::chrono::system_clock::from_time_t(written) > limit) continue;
        if (RemoveFilesManager::RemoveFile(folder, path.filename().string()))
            KLOG_DBG(boost::format("File %1% deleted succesfully  from DB") % path.string());
        else
            KLOG_ERR(boost::format("Error deleting file %1% from backups, %2%") % path.string() % REMOVE_FAILED);
    }
    if (error) KLOG_ERR(boost::format("Error iterating backup directory %1%: %2%") % folder.string() % error.message());
}

}  // namespace Korvel::Delvar
