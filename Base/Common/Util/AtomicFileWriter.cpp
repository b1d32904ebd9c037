#include "Base/Common/Util/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

namespace Korvel::Common {

namespace {

std::atomic<unsigned> g_sequence{0};

std::error_code Errno(int value) { return {value, std::generic_category()}; }

// Fills the descriptor; 0 or the errno of the failure.
using Fill = std::function<int(int descriptor)>;

// Creates a new temporary file beside the target, lets `fill` write it, flushes it and renames it
// over the target; on any failure the temporary file is removed and the target left as it was.
std::error_code ReplaceFile(const std::filesystem::path& target, mode_t permissions, const Fill& fill,
                            std::string& text) {
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::filesystem::path temporary;
    int descriptor = -1;
    // A name left by a crash, or taken by another writer, is skipped: O_EXCL never reuses a file.
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                              std::to_string(g_sequence.fetch_add(1)));
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (descriptor < 0 && errno != EEXIST) {
            const int failure = errno;
            text = "cannot create " + temporary.string() + ": " + std::strerror(failure);
            return Errno(failure);
        }
    }
    if (descriptor < 0) {
        text = "no free temporary name beside " + target.string();
        return Errno(EEXIST);
    }

    // The process umask may have narrowed the mode.
    int failure = ::fchmod(descriptor, permissions) == 0 ? 0 : errno;
    if (failure == 0) failure = fill(descriptor);
    const std::string writeError = failure == 0 ? "" : std::strerror(failure);
    if (failure == 0 && ::fsync(descriptor) != 0) failure = errno;
    if (::close(descriptor) != 0 && failure == 0) failure = errno;
    std::error_code ignored;
    if (failure != 0) {
        std::filesystem::remove(temporary, ignored);
        text = "cannot write " + temporary.string() + ": " + writeError;
        return Errno(failure);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        text = "cannot rename over " + target.string() + ": " + renamed.message();
        return renamed;
    }
    return {};
}

int WriteBytes(int descriptor, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The kernel copies `size` bytes between the descriptors: copy_file_range where the two files
// allow it, sendfile where they do not (another file system).
int CopyBytes(int source, int target, off_t size) {
    bool ranged = true;
    off_t done = 0;
    while (done < size) {
        const auto chunk = static_cast<std::size_t>(std::min<off_t>(size - done, off_t{1} << 30));
        const ssize_t n = ranged ? ::copy_file_range(source, nullptr, target, nullptr, chunk, 0)
                                 : ::sendfile(target, source, nullptr, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && ranged && done == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            ranged = false;
            continue;
        }
        if (n < 0) return errno;
        if (n == 0) return EIO;  // the source shrank while it was copied
        done += n;
    }
    return 0;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::filesystem::perms mode,
                         std::string* error) {
    std::string text;
    const auto permissions = static_cast<mode_t>(mode & std::filesystem::perms::mask);
    const auto failure = ReplaceFile(
        target, permissions, [bytes](int descriptor) { return WriteBytes(descriptor, bytes); }, text);
    if (failure && error) *error = text;
    return !failure;
}

bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target, std::error_code& code,
                        std::string* error) {
    code.clear();
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat facts {};
    if (input < 0)
        code = Errno(errno);
    else if (::fstat(input, &facts) != 0)
        code = Errno(errno);
    else if (!S_ISREG(facts.st_mode))
        code = Errno(EINVAL);
    if (code) {
        if (input >= 0) ::close(input);
        if (error) *error = "cannot read " + source.string() + ": " + code.message();
        return false;
    }
    std::string text;
    code = ReplaceFile(
        target, static_cast<mode_t>(facts.st_mode & 0777),
        [input, &facts](int descriptor) { return CopyBytes(input, descriptor, facts.st_size); }, text);
    ::close(input);
    if (code && error) *error = text;
    return !code;
}

}  // namespace Korvel::Common
