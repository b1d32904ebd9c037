#pragma once

#include <optional>
#include <string>

namespace Korvel::CORE {

/// The token the server issued, kept as the whole text of "token.bin" in the data folder
/// (mode 0600, no line end added). Holds nothing; every call reads or writes the file.
class Token {
public:
    static constexpr const char* FILE_NAME = "token.bin";

    /// Replaces the file's content with `token` at once; true when it was written.
    bool Set(const std::string& token);
    /// The file's whole content; absent (after a WRN line) when the file is missing or unreadable.
    std::optional<std::string> Get() const;
};

}  // namespace Korvel::CORE
