#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Korvel::Common::Platform::Host {

/// The first line of a small kernel text file (/proc, /sys), none when it cannot be read.
inline std::optional<std::string> FirstLineOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

}  // namespace Korvel::Common::Platform::Host
