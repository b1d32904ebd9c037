#include "Base/Common/Util/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Korvel::Common {

namespace {

std::atomic<unsigned> g_sequence{0};

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::filesystem::perms mode,
                         std::string* error) {
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const auto permissions = static_cast<mode_t>(mode & std::filesystem::perms::mask);
    std::filesystem::path temporary;
    int descriptor = -1;
    // A name left by a crash, or taken by another writer, is skipped: O_EXCL never reuses a file.
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                              std::to_string(g_sequence.fetch_add(1)));
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (descriptor < 0 && errno != EEXIST)
            return Fail(error, "cannot create " + temporary.string() + ": " + std::strerror(errno));
    }
    if (descriptor < 0) return Fail(error, "no free temporary name beside " + target.string());

    bool written = ::fchmod(descriptor, permissions) == 0;  // the process umask may have narrowed it
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else done += static_cast<std::size_t>(n);
    }
    const std::string writeError = written ? "" : std::strerror(errno);
    if (written && ::fsync(descriptor) != 0) written = false;
    if (::close(descriptor) != 0) written = false;
    std::error_code ignored;
    if (!written) {
        std::filesystem::remove(temporary, ignored);
        return Fail(error, "cannot write " + temporary.string() + ": " + writeError);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        return Fail(error, "cannot rename over " + target.string() + ": " + renamed.message());
    }
    return true;
}

}  // namespace Korvel::Common
