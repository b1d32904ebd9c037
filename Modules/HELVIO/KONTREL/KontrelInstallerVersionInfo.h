#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace Korvel::Helvio {

/// The published workstation-agent installer: {"version", "fileName", "modificationDate", "sha256"}.
struct KontrelInstallerVersionInfo {
    std::string version;
    std::string fileName;
    /// None when unknown or unreadable.
    std::optional<std::chrono::sys_seconds> modificationDate;
    /// Kept only when it is 64 hexadecimal digits (lower case).
    std::optional<std::string> sha256;

    /// Reads the keys; a missing one gives an empty text.
    KontrelInstallerVersionInfo& operator=(const boost::property_tree::ptree& tree);

    /// An ISO date and time ("YYYY-MM-DDThh:mm:ss", further characters ignored) read as UTC; texts of
    /// fewer than 19 characters or that do not parse give none.
    static std::optional<std::chrono::sys_seconds> ParseModificationDate(const std::string& text);
    /// Whether the text can name one folder or file: not empty, not "." or "..", no "/" and no NUL.
    static bool IsPlainComponent(const std::string& text);
};

}  // namespace Korvel::Helvio
