#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace Korvel::Common {

/// Replaces `target` with exactly `bytes`, never leaving a half-written file: the bytes go to a new
/// temporary file beside it (created with O_CREAT|O_EXCL|O_NOFOLLOW and `mode`, never through a link),
/// are flushed to disk, and the temporary file is renamed over the target. On failure the target is
/// unchanged, the temporary file is removed, and `error` (when given) says why. For files that hold
/// secrets or that another process reads while they change (configuration, GUID, token).
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::filesystem::perms mode,
                         std::string* error = nullptr);

/// The same steps with the contents of the regular file `source`, copied by the kernel, and the
/// source's permission bits: a link or any other file at the target's name is replaced, never
/// written through. On failure `code` holds the system's error and `error` (when given) says where.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target, std::error_code& code,
                        std::string* error = nullptr);

}  // namespace Korvel::Common
