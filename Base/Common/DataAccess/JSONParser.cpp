#include "Base/Common/DataAccess/JSONParser.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace json {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The standard conversions' exceptions for the longest valid prefix.
template <typename T>
T Convert(std::string_view text, const char* what) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument) throw std::invalid_argument(what);
    if (result.ec == std::errc::result_out_of_range) throw std::out_of_range(what);
    return value;
}

}  // namespace

JSON JSONParser::Parse() { return ParseNext(0); }

std::string_view JSONParser::Next(std::size_t count) const {
    return AtEnd() ? std::string_view() : _text.substr(_offset, count);
}

void JSONParser::Report(const char* message, std::string_view found) { std::cerr << message << found << "'\n"; }

void JSONParser::SkipWhitespace() {
    while (!AtEnd() && IsSpace(_text[_offset])) ++_offset;
}

JSON JSONParser::ParseNext(int depth) {
    SkipWhitespace();
    const char c = Peek();
    if (AtEnd()) {
        Report("ERROR: Parse: Unknown starting character '", "");
        return JSON();
    }
    switch (c) {
        case '[':
        case '{':
            if (depth >= JSON::MAX_PARSE_DEPTH) {
                Report("ERROR: depth: nesting deeper than 512 levels at '", Next(1));
                _tooDeep = true;
                return JSON();
            }
            return c == '[' ? ParseArray(depth + 1) : ParseObject(depth + 1);
        case '"':
            return ParseString();
        case 't':
        case 'f':
            return ParseBool();
        case 'n':
            return ParseNull();
        default:
            if (c == '-' || IsDigit(c)) return ParseNumber();
            Report("ERROR: Parse: Unknown starting character '", Next(1));
            return JSON();
    }
}

JSON JSONParser::ParseObject(int depth) {
    JSON object = JSON::Make(JSON::Class::Object);
    ++_offset;
    SkipWhitespace();
    if (Peek() == '}') {
        ++_offset;
        return object;
    }
    while (true) {
        // A key is read straight into its text; any other value in its place gives the key "".
        std::string name;
        SkipWhitespace();
        if (!AtEnd() && Peek() == '"') {
            AppendEscaped(name, ParseStringText());
        } else {
            (void)ParseNext(depth);
            if (_tooDeep) return object;
        }
        SkipWhitespace();
        if (Peek() != ':' || AtEnd()) {
            Report("Error: Object: Expected colon, found '", Next(1));
            break;
        }
        ++_offset;
        SkipWhitespace();
        JSON value = ParseNext(depth);
        object.data.Map->insert_or_assign(std::move(name), std::move(value));
        if (_tooDeep) return object;
        SkipWhitespace();
        if (!AtEnd() && Peek() == ',') {
            ++_offset;
            continue;
        }
        if (!AtEnd() && Peek() == '}') {
            ++_offset;
            break;
        }
        Report("ERROR: Object: Expected comma, found '", Next(1));
        break;
    }
    return object;
}

JSON JSONParser::ParseArray(int depth) {
    JSON array = JSON::Make(JSON::Class::Array);
    ++_offset;
    SkipWhitespace();
    if (Peek() == ']') {
        ++_offset;
        return array;
    }
    while (true) {
        array.append(ParseNext(depth));
        if (_tooDeep) return array;
        SkipWhitespace();
        if (!AtEnd() && Peek() == ',') {
            ++_offset;
            continue;
        }
        if (!AtEnd() && Peek() == ']') {
            ++_offset;
            break;
        }
        Report("ERROR: Array: Expected ',' or ']', found '", Next(1));
        return JSON::Make(JSON::Class::Array);
    }
    return array;
}

JSON JSONParser::ParseString() { return TakeString(ParseStringText()); }

std::string JSONParser::ParseStringText() {
    std::string value;
    ++_offset;
    while (!AtEnd()) {
        const char c = _text[_offset++];
        if (c == '"') break;
        if (c != '\\') {
            // Copy the run up to the next quote or backslash at once.
            const std::size_t start = _offset - 1;
            while (!AtEnd() && _text[_offset] != '"' && _text[_offset] != '\\') ++_offset;
            value.append(_text.substr(start, _offset - start));
            continue;
        }
        if (AtEnd()) break;  // a backslash at the very end
        const char escaped = _text[_offset++];
        switch (escaped) {
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            case '/':
                value += '/';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'u': {
                value += "\\u";
                for (int i = 0; i < 4; ++i) {
                    if (AtEnd()) return value;  // the end of the text ends the sequence
                    const char digit = _text[_offset];
                    if (!IsHex(digit)) {
                        Report("ERROR: String: Expected hex character in unicode escape, found '",
                               std::string_view(&_text[_offset], 1));
                        return std::string();
                    }
                    value += digit;
                    ++_offset;
                }
                break;
            }
            default:
                value += '\\';
                break;
        }
    }
    return value;
}

JSON JSONParser::TakeString(std::string&& text) {
    JSON value;
    value.data.String = new std::string(std::move(text));
    value.kind = JSON::Class::String;
    return value;
}

JSON JSONParser::ParseNumber() {
    const std::size_t start = _offset;
    bool floating = false;
    while (!AtEnd()) {
        const char c = _text[_offset];
        if (c == '.')
            floating = true;
        else if (c != '-' && !IsDigit(c))
            break;
        ++_offset;
    }
    const std::string_view mantissa = _text.substr(start, _offset - start);
    std::int64_t exponent = 0;
    bool hasExponent = false;
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
        hasExponent = true;
        ++_offset;
        const std::size_t exponentStart = _offset;
        if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++_offset;
        while (!AtEnd() && IsDigit(_text[_offset])) ++_offset;
        std::string_view digits = _text.substr(exponentStart, _offset - exponentStart);
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        exponent = Convert<std::int64_t>(digits, "stol");
    }
    if (!AtEnd()) {
        const char next = Peek();
        if (!IsSpace(next) && next != ',' && next != ']' && next != '}') {
            Report(hasExponent ? "ERROR: Number: Expected a number for exponent, found '"
                               : "ERROR: Number: unexpected character '",
                   Next(1));
            return JSON();
        }
    }
    if (floating || hasExponent) {
        const double base =
            floating ? Convert<double>(mantissa, "stod") : static_cast<double>(Convert<std::int64_t>(mantissa, "stol"));
        return JSON(exponent == 0 ? base : base * std::pow(10.0, static_cast<double>(exponent)));
    }
    return JSON(Convert<std::int64_t>(mantissa, "stol"));
}

JSON JSONParser::ParseBool() {
    if (Next(4) == "true") {
        _offset += 4;
        return JSON(true);
    }
    if (Next(5) == "false") {
        _offset += 5;
        return JSON(false);
    }
    Report("ERROR: Bool: Expected 'true' or 'false', found '", Next(5));
    return JSON();
}

JSON JSONParser::ParseNull() {
    const std::string_view word = Next(4);
    if (word != "null") Report("ERROR: Null: Expected 'null', found '", word);
    _offset += word.size();
    return JSON();
}

}  // namespace json
