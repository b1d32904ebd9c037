#include "Base/Common/Outbox/OutboxChain.h"

#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OldTargetRemoval.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"

#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <vector>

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

/// Opens the archive for minizip as a file only its owner may read or write, also when an old one
/// is still there (the stream functions are those of fopen64).
voidpf ZCALLBACK OpenPrivateArchive(voidpf /*opaque*/, const void* filename, int mode) {
    if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_CREATE) == 0) return nullptr;
    const int descriptor =
        ::open(static_cast<const char*>(filename), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return nullptr;
    FILE* stream = ::fchmod(descriptor, 0600) == 0 ? ::fdopen(descriptor, "w+b") : nullptr;
    if (stream == nullptr) ::close(descriptor);
    return stream;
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

bool CompressFile(const fs::path& source, const fs::path& archive) {
    std::error_code error;
    if (!fs::exists(source, error)) {
        KLOG_ERR("Unable to compress file, the input file doesn't exist " + source.string());
        return false;
    }
    if (!Korvel::Common::RemoveOldTarget(archive, "Compress file, about to delete file  ")) return false;

    zlib_filefunc64_def files{};
    fill_fopen64_filefunc(&files);
    files.zopen64_file = &OpenPrivateArchive;
    zipFile zip = zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &files);
    zip_fileinfo info{};  // all zero: the entry records no file time (DOS date 1980-01-00)
    const std::string entryName = source.filename().string();
    if (zip == nullptr || zipOpenNewFileInZip3_64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                                  Z_DEFAULT_STRATEGY, nullptr, 0, 0) != ZIP_OK) {
        KLOG_ERR("Unable to compress file, the input " + source.string());
        if (zip != nullptr) zipClose(zip, nullptr);
        return false;
    }
    KLOG_DBG(" About to compress file: " + source.string());
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        KLOG_ERR(" error opening the file: " + source.string() + " aborting compression");
        zipCloseFileInZip(zip);
        zipClose(zip, nullptr);
        return false;
    }
    std::vector<char> piece(64 * 1024);
    bool written = true;
    while (written && in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto count = static_cast<unsigned>(in.gcount());
        if (count > 0) written = zipWriteInFileInZip(zip, piece.data(), count) == ZIP_OK;
    }
    written = written && !in.bad();
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    const bool finished = zipClose(zip, nullptr) == ZIP_OK;
    if (!written || !closed || !finished) {
        fs::remove(archive, error);
        return false;
    }
    KLOG_EXIT();
    return true;
}

bool MoveToOutbox(fs::path&& file, std::optional<bool> incremental) {
    return MoveIntoOutbox(std::move(file), incremental).has_value();
}

std::optional<fs::path> MoveIntoOutbox(fs::path&& file, std::optional<bool> incremental) {
    KLOG_ENTER();
    const bool isIncremental = incremental.value_or(false);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now().time_since_epoch())
            .count();
    std::error_code error;
    const fs::path out = Paths(Paths::Out).AppData();
    fs::create_directories(out, error);

    KeepBackupCopy(file, OutboxName(file, now, isIncremental));

    fs::path target;
    for (int later = 0; later <= MAX_NAME_COLLISIONS; ++later) {
        target = out / OutboxName(file, now + later, isIncremental);
        Korvel::Common::Platform::RenameNoReplace(file, target, error);
        if (error != std::errc::file_exists) break;
    }
    if (error) {
        KLOG_ERR(" error moving the file: " + file.filename().string() + " the error was: " + error.message());
        return std::nullopt;
    }
    KLOG_EXIT();
    return target;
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

namespace {

bool RemoveStep(const fs::path& file) {
    if (Korvel::Common::RemoveFilesManager::RemoveFile(file.parent_path().string(), file.filename().string()))
        return true;
    KLOG_ERR(" error removing the file: " + file.filename().string());
    return false;
}

}  // namespace

bool WriteInventoryFile(std::string&& target, boost::property_tree::ptree& tree) {
    const fs::path document = target;
    std::error_code error;
    if (document.has_parent_path() && !fs::exists(document.parent_path(), error)) {
        KLOG_ERR("Output path doesn't exist, about to create path " + target);
        fs::create_directories(document.parent_path(), error);
    }
    try {
        boost::property_tree::write_xml(target, tree, std::locale(),
                                        boost::property_tree::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    } catch (const std::exception& exception) {
        KLOG_ERR(std::string("unable to write ") + target + ": " + exception.what());
        return false;
    }
    const fs::path archive = target + ".zip";
    if (!CompressFile(document, archive)) {
        KLOG_ERR("unable to compress" + target + " with boost::ptree " + target);
        return false;
    }
    if (!RemoveStep(document)) return false;
    const fs::path encrypted = archive.string() + ".korvelsecure";
    if (!AgentEncryptFile(archive, encrypted)) {
        KLOG_ERR("unable to encrypt " + target + "with boost::ptree " + target);
        return false;
    }
    if (!RemoveStep(archive)) return false;
    fs::rename(encrypted, document, error);
    if (error) {
        KLOG_ERR(" error moving the file: " + encrypted.filename().string() + " the error was: " + error.message());
        return false;
    }
    return true;
}
