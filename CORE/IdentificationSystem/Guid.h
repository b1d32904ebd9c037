#pragma once

#include <optional>
#include <string>

namespace Korvel::CORE {

/// The agent GUID the server issued, kept as the whole text of "guid.bin" in the data folder
/// (mode 0600, no line end added). Holds nothing; every call reads or writes the file.
class Guid {
public:
    static constexpr const char* FILE_NAME = "guid.bin";

    /// Replaces the file's content with `guid` at once; true when it was written.
    bool Set(const std::string& guid);
    /// The file's whole content; absent (after a WRN line) when the file is missing or unreadable.
    std::optional<std::string> Get() const;
};

}  // namespace Korvel::CORE
