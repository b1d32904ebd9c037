#pragma once

#include <string>
#include <vector>

namespace Korvel::UnixInstaller {

/// Small text and path helpers of the installer.
class KorvelUtils {
public:
    /// The text without leading and trailing blanks, tabs, line feeds and carriage returns.
    static std::string Trim(const std::string& text);
    /// The process's working directory; throws std::runtime_error when it can't be read.
    static std::string GetWorkingDirectory();
    /// base, a "/" unless base already ends with one, and tail.
    static std::string AppendPaths(const std::string& base, const std::string& tail);
    /// One single-quoted shell word: a quote inside is written as '\''.
    static std::string ShellWord(const std::string& value);
    /// The words of an argv as a shell line (each quoted), for logs and the macOS statement.
    static std::string ShellLine(const std::vector<std::string>& words);
    /// Text for an AppleScript string literal: backslashes and double quotes escaped.
    static std::string AppleScriptEscape(const std::string& text);
    /// The text with the password of every URL in it ("scheme://user:password@host") replaced by
    /// "****", for the log: everything between the user's ":" and the last "@" before the host,
    /// whatever it holds (blanks, quotes, a quote written '\'' inside a shell word).
    static std::string MaskUrlPasswords(const std::string& text);
};

}  // namespace Korvel::UnixInstaller
