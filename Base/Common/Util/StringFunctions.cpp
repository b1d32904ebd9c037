#include "Base/Common/Util/StringFunctions.h"

#include <boost/locale/encoding_utf.hpp>

#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

bool IsBlank(char character) {
    switch (character) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return true;
        default:
            return false;
    }
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::wstring StringToWstring(const std::string& text) {
    try {
        return boost::locale::conv::utf_to_utf<wchar_t>(text, boost::locale::conv::skip);
    } catch (...) {
        return {};
    }
}

std::string WstringToStdString(const std::wstring& text) {
    try {
        return boost::locale::conv::utf_to_utf<char>(text, boost::locale::conv::skip);
    } catch (...) {
        return {};
    }
}

std::wstring StringToWstring_Deprecated(const std::string& text) {
    std::wstring result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            throw std::range_error("invalid UTF-8 sequence");
        }
        if (i + length > text.size()) throw std::range_error("truncated UTF-8 sequence");
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) throw std::range_error("invalid UTF-8 sequence");
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw std::range_error("invalid UTF-8 code point");
        if (code >= 0x10000) {
            code -= 0x10000;
            result += static_cast<wchar_t>(0xD800 + (code >> 10));
            result += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<wchar_t>(code);
        }
        i += length;
    }
    return result;
}

std::string WstringToUtf8_Deprecated(const std::wstring& text) {
    std::string result;
    for (const wchar_t character : text) {
        const auto code = static_cast<char32_t>(character);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) throw std::range_error("invalid code point");
        AppendUtf8(result, code);
    }
    return result;
}

std::string ToUpper(const std::string& text) {
    std::string result = text;
    for (char& character : result) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return result;
}

bool CompareICase(const std::string& left, const std::string& right) { return ToUpper(left) == ToUpper(right); }

void ltrim(std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    text.erase(0, start);
}

void rtrim(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    text.erase(end);
}

void trim(std::string& text) {
    rtrim(text);
    ltrim(text);
}

std::string ltrim_copy(std::string text) {
    ltrim(text);
    return text;
}

std::string rtrim_copy(std::string text) {
    rtrim(text);
    return text;
}

std::string trim_copy(std::string text) {
    trim(text);
    return text;
}

bool IsNumber(const std::string& text) {
    if (text.empty() || text == "-") return false;
    for (const char character : text)
        if (!std::isdigit(static_cast<unsigned char>(character)) && character != '-') return false;
    return true;
}

std::string RemoveDomainString(std::string&& text) {
    const auto dot = text.find('.');
    if (dot != std::string::npos) text.erase(dot);
    return std::move(text);
}

std::string AfterFirst(std::string&& text, char character) {
    const auto position = text.find(character);
    if (position != std::string::npos) text.erase(0, position);
    return std::move(text);
}

std::string FindRealVersion(const std::string& text) {
    std::size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    std::string version = text.substr(0, end);
    if (!version.empty() && version.back() == '.') version.pop_back();
    return version;
}

std::size_t FindPositionNSubstring(const std::string& text, std::uint8_t count, const std::string& pattern) {
    if (count == 0) return std::string::npos;
    std::size_t position = text.find(pattern);
    for (unsigned found = 1; found < count && position != std::string::npos; ++found)
        position = text.find(pattern, position + 1);
    return position;
}

void CleanResponseCommandToJson(std::string& text) {
    trim(text);
    if (!text.empty() && text.back() == ',') text.pop_back();
    if (text.empty() || text.front() != '[') text.insert(text.begin(), '[');
    if (text.size() < 2 || text.back() != ']') text.push_back(']');
}

std::int64_t ParseSizeWithUnits(std::string text) {
    if (text.empty()) return 0;
    for (char& character : text)
        if (character == ',') character = '.';
    float factor = 1.0f;
    switch (text.back()) {
        case 'K':
            factor = 1024.0f;
            break;
        case 'M':
            factor = 1048576.0f;
            break;
        case 'G':
            factor = 1073741824.0f;
            break;
        default:
            break;
    }
    if (factor != 1.0f) text.pop_back();
    const float bytes = std::stof(text) * factor;  // throws std::invalid_argument when unreadable
    // Beyond 64 bits (or not a number) the truncation would be undefined.
    if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0f || bytes < -9223372036854775808.0f)
        throw std::out_of_range("size out of range: " + text);
    return static_cast<std::int64_t>(bytes);
}
