#pragma once

#include <filesystem>
#include <system_error>

namespace Korvel::Common::Platform {

/// Renames `from` to `to` only when nothing is at `to`, atomically; on failure sets `error`
/// (std::errc::file_exists when the target is taken).
void RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

}  // namespace Korvel::Common::Platform
