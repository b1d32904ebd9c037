#include "Base/Common/Util/FolderCompressor.h"

#include "Base/Common/Util/Logger.h"

#include <zip.h>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>

namespace Korvel::Common {

namespace bfs = boost::filesystem;

namespace {

constexpr std::size_t CHUNK_SIZE = 64 * 1024;

// Opens an entry with the archive's fixed options: no file information (zero date and time),
// no extra fields, no comment, deflate at zlib's default level. A raw entry takes data the caller
// has deflated already.
bool OpenEntry(zipFile zip, const std::string& name, int raw = 0) {
    return zipOpenNewFileInZip2(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, raw) == ZIP_OK;
}

// The entry's path relative to the archive's base, with "/" as the separator.
std::string EntryName(const bfs::path& path, const bfs::path& base) {
    std::string name = bfs::relative(path, base).generic_string();
    boost::replace_all(name, "\\", "/");
    return name;
}

/// One deflate stream for every file entry of an archive, with the settings the archive's own
/// entries would get (zlib's default level, a raw stream, window 2^15, memory level 8): reset
/// between files instead of made anew, so a tree of many files costs no allocation per file.
class EntryDeflater {
public:
    EntryDeflater()
        : _ready(deflateInit2(&_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
    }
    ~EntryDeflater() {
        if (_ready) deflateEnd(&_stream);
    }
    EntryDeflater(const EntryDeflater&) = delete;
    EntryDeflater& operator=(const EntryDeflater&) = delete;

    /// Deflates the file into the open archive as the entry `entryName`; false on any failure.
    bool AddFile(zipFile zip, const std::string& filePath, const std::string& entryName) {
        std::ifstream input(filePath, std::ios::binary);
        if (!input.is_open()) {
            KLOG_ERR((boost::format("Cannot open file: %1%") % filePath).str());
            return false;
        }
        if (!_ready || deflateReset(&_stream) != Z_OK || !OpenEntry(zip, entryName, 1)) {
            KLOG_ERR((boost::format("Failed to create entry in ZIP for: %1%") % entryName).str());
            return false;
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        std::uint64_t size = 0;
        bool ok = true;
        int flush = Z_NO_FLUSH;
        while (ok && flush != Z_FINISH) {
            input.read(reinterpret_cast<char*>(_in.data()), static_cast<std::streamsize>(_in.size()));
            const auto count = static_cast<uInt>(input.gcount());
            if (input.bad()) break;
            crc = crc32(crc, _in.data(), count);
            size += count;
            flush = input.eof() ? Z_FINISH : Z_NO_FLUSH;
            _stream.next_in = _in.data();
            _stream.avail_in = count;
            do {
                _stream.next_out = _out.data();
                _stream.avail_out = static_cast<uInt>(_out.size());
                if (deflate(&_stream, flush) == Z_STREAM_ERROR) {
                    ok = false;
                    break;
                }
                const auto produced = static_cast<unsigned>(_out.size() - _stream.avail_out);
                if (produced > 0 && zipWriteInFileInZip(zip, _out.data(), produced) != ZIP_OK) ok = false;
            } while (ok && _stream.avail_out == 0);
        }
        if (!ok || input.bad()) {
            KLOG_ERR((boost::format("Failed to write data to ZIP for: %1%") % entryName).str());
            zipCloseFileInZipRaw64(zip, size, crc);
            return false;
        }
        if (zipCloseFileInZipRaw64(zip, size, crc) != ZIP_OK) {
            KLOG_ERR((boost::format("Failed to close file in ZIP: %1%") % entryName).str());
            return false;
        }
        return true;
    }

private:
    z_stream _stream{};
    bool _ready;
    std::array<Bytef, CHUNK_SIZE> _in{};
    std::array<Bytef, CHUNK_SIZE> _out{};
};

}  // namespace

bool FolderCompressor::CompressFolder(const bfs::path& folder, const std::string& zipPath) {
    try {
        KLOG_INF((boost::format("Compressing folder: %1% to %2%") % folder % zipPath).str());
        boost::system::error_code error;
        const bool exists = bfs::exists(folder, error);
        if (!exists || error || !bfs::is_directory(folder, error) || error) {
            KLOG_ERR((boost::format("Folder does not exist: %1%, Code error: %2% ") % folder % error.value()).str());
            return false;
        }
        zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
        if (zip == nullptr) {
            KLOG_ERR((boost::format("Failed to create ZIP file: %1%") % zipPath).str());
            return false;
        }
        const bool added = AddDirectoryToZip(zip, folder, folder);
        if (zipClose(zip, nullptr) != ZIP_OK) {
            KLOG_ERR("Failed to close ZIP file properly");
            return false;
        }
        if (!added) {
            KLOG_ERR("Failed to compress folder");
            return false;
        }
        KLOG_INF((boost::format("Successfully compressed folder to: %1%") % zipPath).str());
        return true;
    } catch (const std::exception& exception) {
        KLOG_ERR((boost::format("Exception while compressing folder: %1%") % exception.what()).str());
        return false;
    }
}

bool FolderCompressor::AddDirectoryToZip(void* zip, const bfs::path& directory, const bfs::path& base) {
    try {
        const auto deflater = std::make_unique<EntryDeflater>();
        boost::system::error_code error;
        bfs::recursive_directory_iterator entry(directory, bfs::directory_options::none, error);
        if (error) {
            KLOG_ERR((boost::format("Error creating directory iterator for path %1%, error: %2%") % directory %
                      error.message())
                         .str());
            return false;
        }
        const bfs::recursive_directory_iterator end;
        while (entry != end) {
            const bfs::path path = entry->path();
            const bfs::file_status status = entry->symlink_status();
            if (bfs::is_symlink(status)) {
                // A link could take files from outside the tree into the archive.
                KLOG_DBG((boost::format("Skipping symbolic link: %1%") % path).str());
            } else if (bfs::is_directory(status)) {
                KLOG_DBG((boost::format("Adding directory: %1%") % path).str());
                const std::string name = EntryName(path, base) + "/";
                if (!OpenEntry(static_cast<zipFile>(zip), name)) {
                    KLOG_ERR((boost::format("Failed to add directory in ZIP for: %1%") % name).str());
                    return false;
                }
                if (zipCloseFileInZip(static_cast<zipFile>(zip)) != ZIP_OK) {
                    KLOG_ERR((boost::format("Failed to close directory entry in ZIP for: %1%") % name).str());
                    return false;
                }
            } else if (bfs::is_regular_file(status)) {
                KLOG_DBG((boost::format("Adding file: %1%") % path).str());
                if (!deflater->AddFile(static_cast<zipFile>(zip), path.string(), EntryName(path, base))) {
                    KLOG_ERR((boost::format("Failed to add file: %1%") % path).str());
                    return false;
                }
            }
            // Sockets, devices and other special files are left out.

            entry.increment(error);
            if (error) {
                KLOG_WRN((boost::format("Unable to iterate directory %1%, error: %2%") % path % error.message()).str());
                error.clear();
                // Step past the entry that failed (typically a folder that cannot be listed).
                if (entry != end) {
                    entry.disable_recursion_pending();
                    entry.increment(error);
                    if (error) {
                        KLOG_WRN((boost::format("Unable to iterate directory %1%, error: %2%") % path % error.message())
                                     .str());
                        break;
                    }
                }
            }
        }
        return true;
    } catch (const std::exception& exception) {
        KLOG_ERR((boost::format("Exception while adding directory to ZIP: %1%") % exception.what()).str());
        return false;
    }
}

bool FolderCompressor::AddFileToZip(void* zip, const std::string& filePath, const std::string& entryName) {
    return std::make_unique<EntryDeflater>()->AddFile(static_cast<zipFile>(zip), filePath, entryName);
}

}  // namespace Korvel::Common
