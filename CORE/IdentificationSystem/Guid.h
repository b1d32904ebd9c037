#pragma once

#include <optional>
#include <string>

namespace Korvel::CORE {

/// The agent GUID the server issued, kept as the whole text of "guid.bin" in the data folder.
class Guid {
public:
    static constexpr const char* FILE_NAME = "guid.bin";

    /// The file's whole content; absent (after a WRN line) when the file is missing or unreadable.
    std::optional<std::string> Get() const;
};

}  // namespace Korvel::CORE
