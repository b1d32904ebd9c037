#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Korvel::Common::Platform {

/// Renames `from` to `to` only when nothing is at `to`, atomically; on failure sets `error`
/// (std::errc::file_exists when the target is taken).
void RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

/// The user id that owns `path` itself (a link is not followed); none, with `error` set, when it
/// cannot be read.
std::optional<std::uint32_t> FileOwnerId(const std::filesystem::path& path, std::error_code& error);

}  // namespace Korvel::Common::Platform

namespace Korvel::Common::Platform {

/// Creates each missing folder of `folder` owner-only (0700); false, with `error` set, when one
/// cannot be made or given that mode. Existing folders are left as they are.
bool CreateOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& error);

}  // namespace Korvel::Common::Platform
