#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Korvel::Common::Configurations {

/// The Authorization value of the loopback configuration channel, shared by both ends: a protected
/// setting file installed with the agent (a regular file, no link, no access for group or others)
/// holding exactly 33 printable characters. Product builds read only DEFAULT_PATH under the
/// file-system root; builds with test hooks take the path from KORVEL_HELVIO_CHANNEL_KEY first.
/// The value is never logged.
class HelvioChannelKey {
public:
    static constexpr const char* PATH_SETTING = "KORVEL_HELVIO_CHANNEL_KEY";
    static constexpr std::size_t LENGTH = 33;

    /// The setting file's path.
    static std::filesystem::path File();
    /// The value, read again at every call; none when the file is missing or unusable.
    static std::optional<std::string> Load();
    /// `presented` equals the usable value (length first, then a constant-time comparison).
    static bool Matches(const std::string& presented);
};

}  // namespace Korvel::Common::Configurations
