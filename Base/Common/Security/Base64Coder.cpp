#include "Base/Common/Security/Base64Coder.h"

#include "Base/Common/Security/Base64.h"

#include <algorithm>

namespace Korvel::Common {

std::vector<unsigned char> Base64Coder::DecodeBytes(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    std::string compact;
    if (first < last) {
        compact.reserve(static_cast<std::size_t>(last - first));
        std::copy_if(first, last, std::back_inserter(compact),
                     [](char c) { return c != '\t' && c != '\n' && c != ' '; });
    }
    const std::string bytes = Base64Decode(compact);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::vector<std::string> Base64Coder::DecodeStringBytes(const std::string& text) {
    std::vector<std::string> strings;
    std::string current;
    for (const unsigned char byte : DecodeBytes(text)) {
        if (byte >= 0x20 && byte <= 0x7E) {
            current += static_cast<char>(byte);
        } else {
            strings.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) strings.push_back(current);
    return strings;
}

std::int64_t Base64Coder::DecodeInteger(const std::string& text) {
    auto bytes = DecodeBytes(text);
    bytes.resize(std::max<std::size_t>(bytes.size(), 8), 0);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(value);
}

}  // namespace Korvel::Common
