#pragma once

#include <filesystem>

namespace Korvel::Common {

/// Whether a file or folder may hold code the service runs: a file must be a regular file, a
/// folder a folder (a link is neither); neither may be writable by group or others, and the owner
/// must be root or the effective user. A refusal is logged as ERR naming the path.
bool IsTrustedCodeLocation(const std::filesystem::path& path, bool folder);

}  // namespace Korvel::Common
