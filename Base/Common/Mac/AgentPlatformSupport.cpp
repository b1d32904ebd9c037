#include "Base/Common/Mac/AgentPlatformSupport.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringConverter.h"

#include <boost/algorithm/string.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <sstream>

namespace Korvel::Common {

namespace {

std::string RunTool(const std::string& commandLine) { return Platform::CommandRunner().RunShell(commandLine).output; }

}  // namespace

bool AgentPlatformSupport::IsSupported() { return IsCurrentPlatformSupported(); }

bool AgentPlatformSupport::IsCurrentPlatformSupported() {
    KLOG_INF("Checking agent platform support on macOS");
    std::string product = RunTool("sw_vers -productName 2>/dev/null");
    boost::trim(product);
    const std::string version = ExtractNumericVersion(RunTool("sw_vers -productVersion 2>/dev/null"));

    KLOG_INF(boost::format("Detected platform: %1%") % (product.empty() ? "macOS" : product));
    KLOG_INF(boost::format("Detected version: %1%") % (version.empty() ? "unknown" : version));
    KLOG_INF(boost::format("Minimum supported macOS version: %1%") % MINIMUM_MACOS_VERSION);

    const bool supported = version.empty() || IsVersionGreaterOrEqual(version, MINIMUM_MACOS_VERSION);
    if (supported)
        KLOG_INF("The current macOS platform is supported by the agent");
    else
        KLOG_WRN("The current macOS platform is not supported by the agent");
    return supported;
}

std::string AgentPlatformSupport::ExtractNumericVersion(const std::string& text) {
    std::string version;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (version.empty()) {
            if (digit) version.push_back(c);
        } else if (digit || c == '.') {
            version.push_back(c);
        } else {
            break;
        }
    }
    while (!version.empty() && version.back() == '.') version.pop_back();
    return version;
}

std::vector<int> AgentPlatformSupport::ParseVersionParts(const std::string& version) {
    std::vector<int> parts;
    if (version.empty()) return parts;
    std::size_t start = 0;
    while (start < version.size()) {
        const auto dot = version.find('.', start);
        const std::string piece = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        parts.push_back(piece.empty() ? 0 : Conversions::StringConverter::ParseInteger<int>(piece).value_or(0));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool AgentPlatformSupport::IsVersionGreaterOrEqual(const std::string& a, const std::string& b) {
    const auto left = ParseVersionParts(a);
    const auto right = ParseVersionParts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int l = i < left.size() ? left[i] : 0;
        const int r = i < right.size() ? right[i] : 0;
        if (l != r) return l > r;
    }
    return true;
}

std::string AgentPlatformSupport::ExtractOsReleaseValue(const std::string& content, const std::string& key) {
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        boost::trim_if(value, boost::is_any_of("\" \t\r\n\f\v"));
        return value;
    }
    return {};
}

std::string AgentPlatformSupport::NormalizePlatformValue(const std::string& value) {
    return boost::to_lower_copy(boost::trim_copy(value));
}

}  // namespace Korvel::Common
