#pragma once

#include <optional>
#include <string>

namespace Korvel::CORE {

/// A value the server issued, kept as the whole content of one file of the data folder, readable
/// and writable by the owner only. The value itself is never logged.
struct IdentityFile {
    /// File name in the data folder.
    const char* fileName;
    /// WRN line when the file is missing or unreadable.
    const char* notFound;
    /// ERR line, followed by the error's text, when the file system refuses a write.
    const char* writeError;
    /// ERR line for any other failure of a write.
    const char* saveFailed;
    /// ERR line for any other failure of a read.
    const char* readFailed;

    /// Replaces the file with exactly `value` (a new file renamed over the old one, so that a
    /// reader sees the whole old or the whole new value); true when it was written.
    bool Write(const std::string& value) const;
    /// The whole content of the file; none when it is missing or cannot be read.
    std::optional<std::string> Read() const;
};

}  // namespace Korvel::CORE
