#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// One log line taken apart into the agent's fields.
struct LogLine {
    std::string text;      ///< the whole line
    std::string date;      ///< "YYYY-MM-DD"
    std::string time;      ///< "hh:mm:ss"
    std::string meridiem;  ///< "AM" / "PM"
    std::string level;     ///< "INF", "ERR", ...
    std::string thread;    ///< thread field, blanks included, without the separating blank
    std::string function;  ///< "Name@line"
    std::string message;   ///< the rest, detail and padding included
};

/// Every line of a log file; empty when the file is missing.
std::vector<std::string> ReadLogLines(const std::filesystem::path& file);
/// Parses a line in the agent's format; empty when it does not match.
std::optional<LogLine> ParseLogLine(const std::string& text);
/// The parsed lines of a log file whose message contains `needle`.
std::vector<LogLine> FindLogLines(const std::filesystem::path& file, const std::string& needle);

}  // namespace Korvel::Testing
