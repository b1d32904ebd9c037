#include "Base/Common/Platform/NestingLimit.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>
#include <spanstream>

namespace Korvel::Common {

namespace {

constexpr std::size_t NONE = std::string_view::npos;

// The offset just past the first `end` at or after `from`, or the text's size.
std::size_t After(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == NONE ? text.size() : found + end.size();
}

// The offset just past the ">" that closes the start tag at `from` (quoted attribute values may hold
// ">"), or the text's size; `selfClosing` tells "/>". A quote that is no attribute value makes the
// readers fail right there, so what it hides is never read.
std::size_t StartTagEnd(std::string_view text, std::size_t from, bool& selfClosing) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, i + 1);
            if (close == NONE) return text.size();
            i = close;
        } else if (c == '>') {
            selfClosing = text[i - 1] == '/';
            return i + 1;
        }
    }
    return text.size();
}

// The line (from 1) of `offset`, for the readers' errors.
unsigned long LineOf(std::string_view text, std::size_t offset) {
    return 1 + static_cast<unsigned long>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

std::size_t NestingLimit::FindTooDeepJson(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '"':
                // To the closing quote; a backslash escapes the byte after it.
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                break;
            case '[':
            case '{':
                if (++depth > limit) return i;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return NONE;
}

std::size_t NestingLimit::FindTooDeepXml(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t i = text.find('<');
    while (i != NONE) {
        const std::string_view rest = text.substr(i);
        bool selfClosing = false;
        if (rest.starts_with("<!--")) {
            i = After(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = After(text, i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = After(text, i + 2, "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            // A declaration or an end tag ends at its first ">": nothing in it is skipped, so an
            // internal subset's declarations are looked at one by one (never fewer levels than a
            // reader sees).
            if (rest[1] == '/' && depth > 0) --depth;
            i = After(text, i + 2, ">");
        } else {
            const std::size_t start = i;
            i = StartTagEnd(text, i + 1, selfClosing);
            if (!selfClosing && ++depth > limit) return start;
        }
        i = text.find('<', i);
    }
    return NONE;
}

std::string NestingLimit::Message() { return "nesting deeper than " + std::to_string(MAX_DEPTH) + " levels"; }

void NestingLimit::ReadJson(const std::string& text, boost::property_tree::ptree& tree) {
    if (const std::size_t at = FindTooDeepJson(text); at != NONE)
        throw boost::property_tree::json_parser::json_parser_error(Message(), "", LineOf(text, at));
    std::ispanstream in(std::span<const char>(text.data(), text.size()));
    boost::property_tree::read_json(in, tree);
}

void NestingLimit::ReadXml(const std::string& text, boost::property_tree::ptree& tree, int flags) {
    if (const std::size_t at = FindTooDeepXml(text); at != NONE)
        throw boost::property_tree::xml_parser::xml_parser_error(Message(), "", LineOf(text, at));
    std::ispanstream in(std::span<const char>(text.data(), text.size()));
    boost::property_tree::read_xml(in, tree, flags);
}

nlohmann::json NestingLimit::ParseJson(std::string_view text) {
    if (const std::size_t at = FindTooDeepJson(text); at != NONE)
        throw nlohmann::json::parse_error::create(101, at + 1, Message(), nullptr);
    return nlohmann::json::parse(text);
}

}  // namespace Korvel::Common
