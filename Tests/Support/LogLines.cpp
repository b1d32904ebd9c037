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
    static const std::regex format(
        R"(^\[(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2}) (AM|PM)\] (FAT|ERR|WRN|INF|DBG|VER|DET|SYS)  (TH: *\S+ *) (\S+@\d+) (.*)$)");
    std::smatch match;
    if (!std::regex_match(text, match, format)) return std::nullopt;
    LogLine line;
    line.text = text;
    line.date = match[1];
    line.time = match[2];
    line.meridiem = match[3];
    line.level = match[4];
    line.thread = match[5];
    line.function = match[6];
    line.message = match[7];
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
