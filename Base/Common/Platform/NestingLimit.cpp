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

bool IsXmlSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The offset just past the first `end` at or after `from`, or the text's size.
std::size_t After(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == NONE ? text.size() : found + end.size();
}

// The offset of the ">" that ends the markup whose body starts at `from`, quoted literals skipped
// (a literal or an attribute value may hold ">"), or npos.
std::size_t MarkupClose(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = text.find(c, i + 1);
            if (i == NONE) return NONE;
        } else if (c == '>') {
            return i;
        }
    }
    return NONE;
}

// The offset just past the ">" that closes the start tag at `from`, or the text's size; `opens`
// tells a tag that opens an element (not "/>"; an unclosed tag counts as one). A quote that is no
// attribute value makes a conforming reader fail right there, so what it hides is never read.
std::size_t StartTagEnd(std::string_view text, std::size_t from, bool& opens) {
    const std::size_t close = MarkupClose(text, from);
    opens = close == NONE || text[close - 1] != '/';
    return close == NONE ? text.size() : close + 1;
}

// The offset just past a document type declaration whose body starts at `from`, as a conforming
// reader reads it: quoted literals may hold "[" and ">", and the internal subset between "[" and
// "]" holds comments, processing instructions and declarations (whose literals may hold "<!--",
// "]" or ">"), never an element.
std::size_t DoctypeEnd(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, i + 1);
            if (close == NONE) return text.size();
            i = close + 1;
        } else if (c == '>') {
            return i + 1;
        } else if (c != '[') {
            ++i;
        } else {
            for (++i; i < text.size() && text[i] != ']';) {
                const std::string_view rest = text.substr(i);
                if (rest.starts_with("<!--")) {
                    i = After(text, i + 4, "-->");
                } else if (rest.starts_with("<?")) {
                    i = After(text, i + 2, "?>");
                } else if (text[i] == '<') {
                    const std::size_t close = MarkupClose(text, i + 1);
                    i = close == NONE ? text.size() : close + 1;
                } else {
                    ++i;  // white space and parameter-entity references between declarations
                }
            }
            if (i < text.size()) ++i;  // the "]"
        }
    }
    return text.size();
}

// Boost's property-tree XML reader (rapidxml) is no conforming reader: it takes a quote as a
// character of an element or attribute name, a document type declaration anywhere, and skips an
// internal subset by counting brackets alone. Its scan follows those rules.
// An element name runs to white space, "/", ">", "?" or a NUL.
bool IsTreeElementNameChar(char c) { return !IsXmlSpace(c) && c != '/' && c != '>' && c != '?' && c != '\0'; }
// An attribute name also stops at "<", "=" and "!".
bool IsTreeAttributeNameChar(char c) { return IsTreeElementNameChar(c) && c != '<' && c != '=' && c != '!'; }

std::size_t SkipXmlSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && IsXmlSpace(text[i])) ++i;
    return i;
}

// Where the property-tree reader goes on after the start tag whose name starts at `from`; `opens`
// tells a tag that opens an element (not "/>"). Where the reader would fail, the offset of the fault
// (nothing after it is read).
std::size_t TreeStartTagEnd(std::string_view text, std::size_t from, bool& opens) {
    std::size_t i = from;
    while (i < text.size() && IsTreeElementNameChar(text[i])) ++i;
    if (i == from) return i;
    i = SkipXmlSpace(text, i);
    while (i < text.size() && IsTreeAttributeNameChar(text[i])) {
        while (i < text.size() && IsTreeAttributeNameChar(text[i])) ++i;
        i = SkipXmlSpace(text, i);
        if (i >= text.size() || text[i] != '=') return i;
        i = SkipXmlSpace(text, i + 1);
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return i;
        const std::size_t close = text.find(text[i], i + 1);
        if (close == NONE) return text.size();
        i = SkipXmlSpace(text, close + 1);
    }
    if (i < text.size() && text[i] == '>') {
        opens = true;
        return i + 1;
    }
    if (text.substr(i).starts_with("/>")) return i + 2;
    return i;
}

// Where the property-tree reader goes on after a document type declaration whose body starts at
// `from`: at the first ">" outside brackets, a "[" skipped to its matching "]" by count alone.
std::size_t TreeDoctypeEnd(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && text[i] != '>') {
        if (text[i] != '[') {
            ++i;
            continue;
        }
        std::size_t depth = 1;
        for (++i; depth > 0; ++i) {
            if (i >= text.size()) return text.size();
            if (text[i] == '[') ++depth;
            if (text[i] == ']') --depth;
        }
    }
    return i < text.size() ? i + 1 : text.size();
}

// Where the readers differ: how far a document type declaration reaches (from just past
// "<!DOCTYPE"), and where a start tag ends and whether it opens an element (from just past "<").
struct ReaderRules {
    std::size_t (*doctypeEnd)(std::string_view text, std::size_t from);
    std::size_t (*startTagEnd)(std::string_view text, std::size_t from, bool& opens);
};

// The offset of the first start tag nested deeper than `limit`, or npos, under a reader's rules.
std::size_t FindTooDeep(std::string_view text, std::size_t limit, const ReaderRules& rules) {
    std::size_t depth = 0;
    std::size_t i = text.find('<');
    while (i != NONE) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = After(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = After(text, i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = After(text, i + 2, "?>");
        } else if (rest.starts_with("<!DOCTYPE") && rest.size() > 9 && IsXmlSpace(rest[9])) {
            i = rules.doctypeEnd(text, i + 9);
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            // Any other declaration, or an end tag, ends at its first ">": both readers end a
            // declaration they do not know there.
            if (rest[1] == '/' && depth > 0) --depth;
            i = After(text, i + 2, ">");
        } else {
            const std::size_t start = i;
            bool opens = false;
            i = rules.startTagEnd(text, i + 1, opens);
            if (opens && ++depth > limit) return start;
        }
        i = text.find('<', i);
    }
    return NONE;
}

// The offset of the quote that closes the JSON string whose contents start at `i`, or the text's size
// when none does; a backslash escapes the byte after it. The contents are passed over in bulk: from
// one backslash to the next, up to the next quote. Each byte is searched at most once for each of
// the two (a quote is searched for again only once an escape has stepped past it).
std::size_t StringEnd(std::string_view text, std::size_t i) {
    std::size_t quote = text.find('"', i);
    while (quote != NONE) {
        const std::size_t slash = text.substr(0, quote).find('\\', i);
        if (slash == NONE) return quote;
        i = slash + 2;
        if (i > quote) quote = text.find('"', i);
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
                i = StringEnd(text, i + 1);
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
    return FindTooDeep(text, limit, {DoctypeEnd, StartTagEnd});
}

std::size_t NestingLimit::FindTooDeepPropertyTreeXml(std::string_view text, std::size_t limit) {
    return FindTooDeep(text, limit, {TreeDoctypeEnd, TreeStartTagEnd});
}

std::string NestingLimit::Message() { return "nesting deeper than " + std::to_string(MAX_DEPTH) + " levels"; }

void NestingLimit::ReadJson(const std::string& text, boost::property_tree::ptree& tree) {
    if (const std::size_t at = FindTooDeepJson(text); at != NONE)
        throw boost::property_tree::json_parser::json_parser_error(Message(), "", LineOf(text, at));
    std::ispanstream in(std::span<const char>(text.data(), text.size()));
    boost::property_tree::read_json(in, tree);
}

void NestingLimit::ReadXml(const std::string& text, boost::property_tree::ptree& tree, int flags) {
    if (const std::size_t at = FindTooDeepPropertyTreeXml(text); at != NONE)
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
