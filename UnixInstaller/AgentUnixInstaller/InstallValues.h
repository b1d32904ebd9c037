#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::UnixInstaller {

/// The one check of the server URL and profile id that the main window and the "run" form share:
/// both values reach a root run, the log and the agent's configuration.
class InstallValues {
public:
    /// The trimmed URL when it parses (tolerant mode) with scheme http or https, a host and no
    /// control character; nothing otherwise.
    static std::optional<std::string> Url(const QString& text);
    /// The profile id as a base-10 32-bit number (QString::toInt); nothing when it doesn't convert.
    static std::optional<std::int32_t> ProfileId(const QString& text);
};

}  // namespace Korvel::UnixInstaller
