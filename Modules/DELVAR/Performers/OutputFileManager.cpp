#include "Modules/DELVAR/Performers/OutputFileManager.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace Korvel::Delvar {

namespace {

constexpr const char* NOT_FOUND = "Output File Not Found";
constexpr const char* OPEN_ERROR = "Error opening output file";
constexpr const char* EMPTY = "Log file is empty";

// Printable as the default locale's isprint decides, whatever locale the process runs in.
bool Printable(char c) { return c >= 32 && c <= 126; }

// Reads up to `limit` bytes; fewer when the file is shorter or a read fails.
std::string ReadUpTo(int descriptor, std::uint64_t limit) {
    std::string data;
    char buffer[65536];
    while (data.size() < limit) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - data.size()));
        const ssize_t n = ::read(descriptor, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

}  // namespace

OutputFileManager::OutputFileManager(const std::filesystem::path& folder, const std::string& fileName)
    : _fullPath(folder / fileName), _fileName(fileName) {}

bool OutputFileManager::FileExists() const {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(_fullPath, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        KLOG_ERR(boost::format("Error validating if file %s exists %s") % _fullPath.string() % error.message());
        return false;
    }
    return std::filesystem::exists(status);
}

int OutputFileManager::Open() const {
    // No link is followed, and a FIFO cannot block the open; only a regular file is read.
    const int descriptor = ::open(_fullPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat facts {};
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::string OutputFileManager::NotFound() const {
    KLOG_ERR(boost::format("File %s not found in path %s") % _fileName % _fullPath.parent_path().string());
    return NOT_FOUND;
}

std::string OutputFileManager::ReadFile(int descriptor) const {
    if (descriptor < 0) return OPEN_ERROR;
    struct stat facts {};
    const std::uint64_t size = ::fstat(descriptor, &facts) == 0 ? static_cast<std::uint64_t>(facts.st_size) : 0;
    const std::uint64_t n = std::min(size, _maximumBytes);
    KLOG_INF(boost::format("%dKB from file %s will be processed.") % n % _fileName);
    std::string data = ReadUpTo(descriptor, n);
    ::close(descriptor);
    data.erase(std::remove_if(data.begin(), data.end(), [](char c) { return !Printable(c); }), data.end());
    return data;
}

std::string OutputFileManager::ReadFileHead() const {
    if (!FileExists()) return NotFound();
    return ReadFile(Open());
}

std::string OutputFileManager::ReadFileTail() const { return ReadFileHead(); }

std::string OutputFileManager::ReadLastLines(std::size_t count) const {
    if (!FileExists()) return NotFound();
    const int descriptor = Open();
    if (descriptor < 0) {
        KLOG_ERR(boost::format("Cannot open file %s") % _fullPath.string());
        return OPEN_ERROR;
    }
    std::istringstream content(ReadUpTo(descriptor, UINT64_MAX));
    ::close(descriptor);
    std::vector<std::string> lines;
    for (std::string line; std::getline(content, line);) lines.push_back(std::move(line));
    if (lines.empty()) return EMPTY;
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) text += '\n';
        text += lines[i];
    }
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return !Printable(c) && c != '\n' && c != '\r'; }),
               text.end());
    return text;
}

}  // namespace Korvel::Delvar
