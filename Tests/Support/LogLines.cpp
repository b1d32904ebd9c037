#include "Tests/Support/LogLines.h"

#include <fstream>
#include <regex>

namespace Korvel::Testing {

std::vector<std::string> ReadLogLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::optional<LogLine> ParseLogLine(const std::string& text) {
    // Only the head is matched as a pattern: the engine recurses once per character it repeats, and a
    // message of some ten thousand characters would run it out of stack.
    static const std::regex head(
        R"(\[(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2}) (AM|PM)\] (FAT|ERR|WRN|INF|DBG|VER|DET|SYS)  (TH: *\S+ *) (\S+@\d+) )");
    std::smatch match;
    if (!std::regex_search(text, match, head, std::regex_constants::match_continuous)) return std::nullopt;
    const std::string message = match.suffix();
    if (message.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    LogLine line;
    line.text = text;
    line.date = match[1];
    line.time = match[2];
    line.meridiem = match[3];
    line.level = match[4];
    line.thread = match[5];
    line.function = match[6];
    line.message = message;
    return line;
}

std::vector<LogLine> FindLogLines(const std::filesystem::path& file, const std::string& needle) {
    std::vector<LogLine> found;
    for (const auto& text : ReadLogLines(file))
        if (auto line = ParseLogLine(text); line && line->message.find(needle) != std::string::npos)
            found.push_back(*line);
    return found;
}

}  // namespace Korvel::Testing
