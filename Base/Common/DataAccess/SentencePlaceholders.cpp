#include "Base/Common/DataAccess/SentencePlaceholders.h"

#include <map>
#include <optional>
#include <utility>

namespace Korvel::Common::V2 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A placeholder "{n}" or "%n%" starting at `at`: its number and length.
std::optional<std::pair<std::size_t, std::size_t>> PlaceholderAt(const std::string& text, std::size_t at) {
    const char open = text[at];
    if (open != '{' && open != '%') return std::nullopt;
    const char close = open == '{' ? '}' : '%';
    std::size_t end = at + 1;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == at + 1 || end >= text.size() || text[end] != close) return std::nullopt;
    if (end - at - 1 > 9) throw std::invalid_argument("placeholder number too large: " + text.substr(at, end - at + 1));
    const std::size_t number = std::stoul(text.substr(at + 1, end - at - 1));
    if (number == 0) throw std::invalid_argument("placeholders count from 1: " + text.substr(at, end - at + 1));
    return std::make_pair(number, end - at + 1);
}

bool HoldsPlaceholder(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (PlaceholderAt(text, i)) return true;
    return false;
}

// End (one past) of a quoted run starting at `at` with quote `quote`; doubled quotes stay inside.
std::size_t QuotedEnd(const std::string& text, std::size_t at, char quote) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

}  // namespace

SentencePlaceholders SentencePlaceholders::Rewrite(const std::string& statement, std::size_t valueCount) {
    SentencePlaceholders result;
    result.text.reserve(statement.size());
    std::map<std::pair<std::size_t, bool>, std::size_t> numbers;  // (value, as text) -> parameter
    std::vector<bool> used(valueCount, false);
    std::size_t highest = 0;

    auto emit = [&](std::size_t number, bool asText) {
        highest = std::max(highest, number);
        if (number <= valueCount) used[number - 1] = true;
        auto [entry, added] = numbers.try_emplace({number, asText}, result.parameters.size() + 1);
        if (added) result.parameters.push_back({number - 1, asText});
        result.text += '?';
        result.text += std::to_string(entry->second);
    };

    std::size_t i = 0;
    while (i < statement.size()) {
        const char c = statement[i];
        if (c == '\'') {
            const std::size_t end = QuotedEnd(statement, i, '\'');
            const std::string inner = statement.substr(i + 1, end > i + 1 ? end - i - 2 : 0);
            const auto placeholder = inner.empty() ? std::nullopt : PlaceholderAt(inner, 0);
            if (end <= statement.size() && statement[end - 1] == '\'' && placeholder &&
                placeholder->second == inner.size()) {
                emit(placeholder->first, true);
            } else {
                if (HoldsPlaceholder(inner))
                    throw std::invalid_argument("placeholder inside a string literal: " + statement.substr(i, end - i));
                result.text.append(statement, i, end - i);
            }
            i = end;
        } else if (c == '"' || c == '`' || c == '[') {
            const std::size_t end =
                c == '[' ? std::min(statement.find(']', i), statement.size() - 1) + 1 : QuotedEnd(statement, i, c);
            result.text.append(statement, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < statement.size() && statement[i + 1] == '-') {
            const std::size_t end = std::min(statement.find('\n', i), statement.size());
            result.text.append(statement, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < statement.size() && statement[i + 1] == '*') {
            const std::size_t close = statement.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? statement.size() : close + 2;
            result.text.append(statement, i, end - i);
            i = end;
        } else if (auto placeholder = PlaceholderAt(statement, i)) {
            emit(placeholder->first, false);
            i += placeholder->second;
        } else {
            result.text += c;
            ++i;
        }
    }

    if (highest > valueCount)
        throw std::invalid_argument("statement refers to value " + std::to_string(highest) + " but has " +
                                    std::to_string(valueCount) + " values");
    for (std::size_t v = 0; v < valueCount; ++v)
        if (!used[v])
            throw std::invalid_argument("value " + std::to_string(v + 1) + " of " + std::to_string(valueCount) +
                                        " is not used by the statement");
    return result;
}

}  // namespace Korvel::Common::V2
