#pragma once

#include <filesystem>
#include <string>

namespace Korvel::Common {

/// How often an old archive or cipher target is deleted again before the step gives up.
inline constexpr int MAX_DELETE_TRIES = 10;

/// Deletes an old target before a file step rewrites it, logging `what` + path + reason at WRN
/// and waiting a second between tries; false (after an ERR line) when it is still there.
bool RemoveOldTarget(const std::filesystem::path& target, const std::string& what);

}  // namespace Korvel::Common
