#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <cctype>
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
constexpr std::string_view QUOTE_IN_SHELL_WORD = "'\\''";
constexpr std::string_view PASSWORD_MASK = "****";

// The end of the authority that starts at `at`: the first "/", "?" or "#", or a character that ends a
// URL in running text (a blank, a quote that is not one written inside a shell word, angle brackets).
std::size_t AuthorityEnd(const std::string& text, std::size_t at) {
    while (at < text.size()) {
        const char character = text[at];
        if (character == '\'') {
            if (text.compare(at, QUOTE_IN_SHELL_WORD.size(), QUOTE_IN_SHELL_WORD) != 0) break;
            at += QUOTE_IN_SHELL_WORD.size();
            continue;
        }
        if (character == '/' || character == '?' || character == '#' || character == '"' || character == '<' ||
            character == '>' || character == '`' || std::isspace(static_cast<unsigned char>(character)))
            break;
        ++at;
    }
    return at;
}

}  // namespace

std::string KorvelUtils::MaskUrlPasswords(const std::string& text) {
    std::string masked = text;
    for (std::size_t scheme = masked.find(SCHEME_END); scheme != std::string::npos;
         scheme = masked.find(SCHEME_END, scheme + SCHEME_END.size())) {
        const std::size_t start = scheme + SCHEME_END.size();
        const std::size_t end = AuthorityEnd(masked, start);
        // The user information ends at the authority's last "@"; its password follows its first ":".
        const std::size_t at = masked.rfind('@', end == start ? start : end - 1);
        if (at == std::string::npos || at < start || at >= end) continue;
        const std::size_t colon = masked.find(':', start);
        if (colon == std::string::npos || colon >= at || colon + 1 == at) continue;
        masked.replace(colon + 1, at - colon - 1, PASSWORD_MASK);
    }
    return masked;
}

}  // namespace Korvel::UnixInstaller
