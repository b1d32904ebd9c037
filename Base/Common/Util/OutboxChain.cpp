#include "Base/Common/Util/OutboxChain.h"

#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <boost/format.hpp>

#include <map>
#include <string>

namespace fs = std::filesystem;
using Korvel::Common::Paths;

namespace {

/// Extension -> backup folder under the temp folder.
const std::map<std::string, std::string>& BackupFolders() {
    static const std::map<std::string, std::string> folders{{".jsontabulo", "Diagnosis"},
                                                            {".jsonmeterix", "MeterixInventories"}};
    return folders;
}

/// Highest number of later seconds tried when outbox names collide.
constexpr int MAX_NAME_COLLISIONS = 1000;

std::string OutboxName(const fs::path& file, long long seconds, bool incremental) {
    return file.filename().string() + "-" + std::to_string(seconds) + (incremental ? "-incremental" : "") +
           file.extension().string();
}

void KeepBackupCopy(const fs::path& file, const std::string& name) {
    const auto folder = BackupFolders().find(file.extension().string());
    if (folder == BackupFolders().end()) return;
    std::error_code error;
    const fs::path backup = Paths(Paths::Temp).AppData() / folder->second;
    fs::create_directories(backup, error);
    if (error || !fs::is_directory(backup)) {
        KLOG_ERR("error creating directory the Diagnosis ");
        return;
    }
    if (!fs::copy_file(file, backup / name, fs::copy_options::skip_existing, error) || error) {
        const std::string reason = error ? error.message() : std::string("File exists");
        KLOG_ERR(boost::format("error moving the file %1% the error was %2% ") % file.string() % reason);
    }
}

}  // namespace

bool MoveToOutbox(fs::path&& file, std::optional<bool> incremental) {
    KLOG_ENTER();
    const bool isIncremental = incremental.value_or(false);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         Korvel::Common::Platform::Clock().Now().time_since_epoch())
                         .count();
    std::error_code error;
    const fs::path out = Paths(Paths::Out).AppData();
    fs::create_directories(out, error);

    KeepBackupCopy(file, OutboxName(file, now, isIncremental));

    for (int later = 0; later <= MAX_NAME_COLLISIONS; ++later) {
        Korvel::Common::Platform::RenameNoReplace(file, out / OutboxName(file, now + later, isIncremental), error);
        if (error != std::errc::file_exists) break;
    }
    if (error) {
        KLOG_ERR(" error moving the file: " + file.filename().string() + " the error was: " + error.message());
        return false;
    }
    KLOG_EXIT();
    return true;
}

bool CopyFileToDestination(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        KLOG_ERR(boost::format("Error copying file: %1%") % error.message());
        return false;
    }
    KLOG_DBG("File copied successfully!");
    return true;
}
