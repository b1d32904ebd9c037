#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <string_view>

namespace json {

/// The recursive-descent parser behind JSON::Load. Never reads past the end of the text; nesting
/// beyond JSON::MAX_PARSE_DEPTH gives Null and stops the parse.
class JSONParser {
public:
    explicit JSONParser(std::string_view text) : _text(text) {}
    /// The first value of the text.
    JSON Parse();

private:
    JSON ParseNext(int depth);
    JSON ParseObject(int depth);
    JSON ParseArray(int depth);
    JSON ParseString();
    /// A string's text without its quotes, escapes read as ParseString reads them.
    std::string ParseStringText();
    JSON ParseNumber();
    JSON ParseBool();
    JSON ParseNull();
    void SkipWhitespace();
    bool AtEnd() const { return _offset >= _text.size(); }
    char Peek() const { return AtEnd() ? '\0' : _text[_offset]; }
    /// Up to `count` characters from the current offset.
    std::string_view Next(std::size_t count) const;
    static JSON TakeString(std::string&& text);
    static void Report(const char* message, std::string_view found);

    std::string_view _text;
    std::size_t _offset = 0;
    bool _tooDeep = false;
};

}  // namespace json
