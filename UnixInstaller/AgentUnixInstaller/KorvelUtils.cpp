#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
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

}  // namespace Korvel::UnixInstaller
