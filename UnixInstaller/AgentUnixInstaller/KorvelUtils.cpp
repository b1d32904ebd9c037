#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace Korvel::UnixInstaller {

std::string KorvelUtils::Trim(const std::string& text) {
    constexpr const char* blanks = " \t\n\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string KorvelUtils::GetWorkingDirectory() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error) throw std::runtime_error("Unable to read the working directory: " + error.message());
    return current.string();
}

std::string KorvelUtils::AppendPaths(const std::string& base, const std::string& tail) {
    if (!base.empty() && base.back() == '/') return base + tail;
    return base + "/" + tail;
}

std::string KorvelUtils::ShellWord(const std::string& value) {
    std::string word = "'";
    for (const char character : value) {
        if (character == '\'')
            word += "'\\''";
        else
            word += character;
    }
    word += "'";
    return word;
}

std::string KorvelUtils::ShellLine(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) {
        if (!line.empty()) line += ' ';
        line += ShellWord(word);
    }
    return line;
}

std::string KorvelUtils::AppleScriptEscape(const std::string& text) {
    std::string escaped;
    for (const char character : text) {
        if (character == '\\' || character == '"') escaped += '\\';
        escaped += character;
    }
    return escaped;
}

namespace {

constexpr std::string_view SCHEME_END = "://";
constexpr std::string_view PASSWORD_MASK = "****";

// The end of the authority that starts at `at`: the first "/", "?" or "#", or the end of the line.
// Nothing else ends it: a password may hold blanks, quotes, angle brackets, backquotes or a quote
// written inside a shell word ('\''), and all of it is masked. Where later text on the same line
// holds an "@" before any of those, more than the password is masked, never less.
std::size_t AuthorityEnd(const std::string& text, std::size_t at) {
    const std::size_t end = text.find_first_of("/?#\n", at);
    return end == std::string::npos ? text.size() : end;
}

}  // namespace

std::string KorvelUtils::MaskUrlPasswords(const std::string& text) {
    std::string masked;
    std::size_t copied = 0;
    std::size_t scheme = text.find(SCHEME_END);
    while (scheme != std::string::npos) {
        const std::size_t start = scheme + SCHEME_END.size();
        std::size_t next = start;
        const std::size_t end = AuthorityEnd(text, start);
        // The user information ends at the authority's last "@"; its password follows its first ":".
        const std::size_t at = end == start ? std::string::npos : text.rfind('@', end - 1);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = text.find(':', start);
            if (colon < at && colon + 1 < at) {
                masked.append(text, copied, colon + 1 - copied);
                masked += PASSWORD_MASK;
                copied = at;
            }
            next = at;  // a "://" inside the password is no URL of its own
        }
        scheme = text.find(SCHEME_END, next);
    }
    masked.append(text, copied);
    return masked;
}

}  // namespace Korvel::UnixInstaller
