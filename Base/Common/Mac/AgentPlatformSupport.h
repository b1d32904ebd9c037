#pragma once

#include <string>
#include <vector>

namespace Korvel::Common {

/// Whether the operating system's version is one the agent supports.
class AgentPlatformSupport {
public:
    /// Lowest supported version; there is no upper bound.
    static constexpr const char* MINIMUM_MACOS_VERSION = "10.12";

    static bool IsSupported();
    /// Asks sw_vers; an unreadable version counts as supported.
    static bool IsCurrentPlatformSupported();
    /// The first version number in a text ("ProductVersion: 14.2.1" gives "14.2.1").
    static std::string ExtractNumericVersion(const std::string& text);
    /// The numbers of a dotted version; a piece that is empty or not a number counts as 0.
    static std::vector<int> ParseVersionParts(const std::string& version);
    /// Whether version `a` is at least version `b`; missing parts count as 0.
    static bool IsVersionGreaterOrEqual(const std::string& a, const std::string& b);
    /// The value of `key` in "key=value" lines, without surrounding quotes and blanks.
    static std::string ExtractOsReleaseValue(const std::string& content, const std::string& key);
    /// The value in lower case without surrounding white space.
    static std::string NormalizePlatformValue(const std::string& value);
};

}  // namespace Korvel::Common
