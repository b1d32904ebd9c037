#include "Base/Common/DataAccess/JSON.h"

#include "Base/Common/DataAccess/JSONParser.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace json {

namespace {

const std::map<std::string, JSON>& EmptyMap() {
    static const std::map<std::string, JSON> empty;
    return empty;
}

const JSON::List& EmptyList() {
    static const JSON::List empty;
    return empty;
}

constexpr char HEX[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence starting at `i` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

namespace {

// Where the writer puts text. The compact and the indented text are written twice with the same
// code: once into a Counter, which gives the exact size, then into a Filler over a buffer of that
// size, so that a text is one allocation touched once (a buffer grown by doubling left about three
// times the text in fresh memory behind each dump, and the page faults cost more than the writing).
struct Counter {
    std::size_t size = 0;
    void Put(char) { ++size; }
    void Put(const char*, std::size_t length) { size += length; }
};

struct Filler {
    char* at;
    char* end;
    bool overflow = false;
    void Put(char c) {
        if (at == end) {
            overflow = true;
            return;
        }
        *at++ = c;
    }
    void Put(const char* text, std::size_t length) {
        if (length > static_cast<std::size_t>(end - at)) {
            overflow = true;
            return;
        }
        std::memcpy(at, text, length);
        at += length;
    }
};

// Appends to a string of its own growth (the escaper's callers outside the writer).
struct Appender {
    std::string& out;
    void Put(char c) { out.push_back(c); }
    void Put(const char* text, std::size_t length) { out.append(text, length); }
};

template <typename Sink, std::size_t N>
void PutLiteral(Sink& sink, const char (&text)[N]) {
    sink.Put(text, N - 1);
}

template <typename Sink>
void PutText(Sink& sink, const std::string& text) {
    sink.Put(text.data(), text.size());
}

template <typename Sink>
void PutUnicodeEscape(Sink& sink, unsigned char byte) {
    const char escape[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 15]};
    sink.Put(escape, sizeof escape);
}

template <typename Sink>
void PutEscaped(Sink& sink, const std::string& text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Copy the run of bytes that stay as they are (plain ASCII and well-formed sequences) at once.
        std::size_t end = i;
        while (end < size) {
            const auto next = static_cast<unsigned char>(text[end]);
            if (next >= 0x20 && next < 0x80 && next != '"' && next != '\\') {
                ++end;
            } else if (const std::size_t length = next >= 0x80 ? SequenceLength(text, end) : 0; length > 0) {
                end += length;
            } else {
                break;
            }
        }
        if (end > i) {
            sink.Put(text.data() + i, end - i);
            i = end;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '"':
                PutLiteral(sink, "\\\"");
                break;
            case '\\':
                PutLiteral(sink, "\\\\");
                break;
            case '\b':
                PutLiteral(sink, "\\b");
                break;
            case '\t':
                PutLiteral(sink, "\\t");
                break;
            case '\n':
                PutLiteral(sink, "\\n");
                break;
            case '\f':
                PutLiteral(sink, "\\f");
                break;
            case '\r':
                PutLiteral(sink, "\\r");
                break;
            default:
                PutUnicodeEscape(sink, byte);  // other control bytes, and bytes of ill-formed sequences
        }
        ++i;
    }
}

}  // namespace

void AppendEscaped(std::string& out, const std::string& text) {
    Appender sink{out};
    PutEscaped(sink, text);
}

std::string json_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    AppendEscaped(out, text);
    return out;
}

JSON::JSON(const JSON& other) { CopyFrom(other); }

JSON::JSON(JSON&& other) noexcept : data(other.data), kind(other.kind) {
    other.data.Int = 0;
    other.kind = Class::Null;
}

JSON::~JSON() { ClearInternal(); }

JSON& JSON::operator=(const JSON& other) {
    if (this == &other) return *this;
    JSON copy(other);  // the other may live inside this value
    return *this = std::move(copy);
}

JSON& JSON::operator=(JSON&& other) noexcept {
    if (this == &other) return *this;
    const BackingData taken = other.data;
    const Class takenKind = other.kind;
    other.data.Int = 0;
    other.kind = Class::Null;
    ClearInternal();
    data = taken;
    kind = takenKind;
    return *this;
}

JSON& JSON::operator=(const std::string& text) {
    if (kind == Class::String) {
        *data.String = text;
    } else {
        ClearInternal();
        data.String = new std::string(text);
        kind = Class::String;
    }
    return *this;
}

void JSON::CopyFrom(const JSON& other) {
    switch (other.kind) {
        case Class::Object:
            data.Map = new std::map<std::string, JSON>(*other.data.Map);
            break;
        case Class::Array:
            data.List = new List(*other.data.List);
            break;
        case Class::String:
            data.String = new std::string(*other.data.String);
            break;
        default:
            data = other.data;
    }
    kind = other.kind;
}

void JSON::ClearInternal() {
    switch (kind) {
        case Class::Object:
            delete data.Map;
            break;
        case Class::Array:
            delete data.List;
            break;
        case Class::String:
            delete data.String;
            break;
        default:
            break;
    }
    data.Int = 0;
}

JSON JSON::Make(Class kind) {
    JSON value;
    value.SetType(kind);
    return value;
}

JSON JSON::Load(const std::string& text) { return JSONParser(text).Parse(); }

void JSON::SetType(Class newKind) {
    if (kind == newKind) return;
    ClearInternal();
    switch (newKind) {
        case Class::Object:
            data.Map = new std::map<std::string, JSON>();
            break;
        case Class::Array:
            data.List = new List();
            break;
        case Class::String:
            data.String = new std::string();
            break;
        case Class::Floating:
            data.Float = 0.0;
            break;
        case Class::Integral:
            data.Int = 0;
            break;
        case Class::Boolean:
            data.Bool = false;
            break;
        case Class::Null:
            break;
    }
    kind = newKind;
}

JSON& JSON::operator[](const std::string& key) {
    SetType(Class::Object);
    return (*data.Map)[key];
}

JSON& JSON::operator[](std::uint32_t index) {
    SetType(Class::Array);
    if (index >= data.List->size()) data.List->resize(static_cast<std::size_t>(index) + 1);
    return (*data.List)[index];
}

void JSON::append(JSON value) {
    SetType(Class::Array);
    data.List->push_back(std::move(value));
}

std::size_t JSON::size() const {
    if (kind == Class::Object) return data.Map->size();
    if (kind == Class::Array) return data.List->size();
    return 0;
}

bool JSON::hasKey(const std::string& key) const { return kind == Class::Object && data.Map->count(key) != 0; }

const std::map<std::string, JSON>& JSON::ObjectRange() const { return kind == Class::Object ? *data.Map : EmptyMap(); }

const JSON::List& JSON::ArrayRange() const { return kind == Class::Array ? *data.List : EmptyList(); }

std::string JSON::ToString(bool& ok) const {
    ok = kind == Class::String;
    return ok ? json_escape(*data.String) : std::string();
}

std::string JSON::ToString() const {
    bool ok = false;
    return ToString(ok);
}

bool JSON::ToBool(bool& ok) const {
    ok = kind == Class::Boolean;
    return ok && data.Bool;
}

bool JSON::ToBool() const {
    bool ok = false;
    return ToBool(ok);
}

std::int64_t JSON::ToInt(bool& ok) const {
    ok = kind == Class::Integral;
    return ok ? data.Int : 0;
}

std::int64_t JSON::ToInt() const {
    bool ok = false;
    return ToInt(ok);
}

double JSON::ToFloat(bool& ok) const {
    ok = kind == Class::Floating;
    return ok ? data.Float : 0.0;
}

double JSON::ToFloat() const {
    bool ok = false;
    return ToFloat(ok);
}

namespace {

// From this size on the text is in a mapping of its own, and the kernel is asked for large pages
// before it is written (a fresh mapping is otherwise faulted in 4 KiB page by page, which made the
// time of a 100 MB dump grow far faster than its size).
constexpr std::size_t LARGE_TEXT = std::size_t{8} << 20;

// Asks for large pages for the whole pages of a buffer before anything is written into it.
void AdviseLargePages([[maybe_unused]] char* buffer, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t PAGE = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + PAGE - 1) & ~(PAGE - 1);
    const std::uintptr_t last = (begin + size) & ~(PAGE - 1);
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

std::string JSON::dump(std::int32_t depth, std::string tab, std::string newline) const {
    Counter counter;
    WriteTo(counter, depth, tab, newline);
    std::string out;
    // The counted size, not the operation's second argument: this library version passes the
    // grown capacity there when the buffer had to grow by less than double.
    const std::size_t size = counter.size;
    out.resize_and_overwrite(size, [&](char* buffer, std::size_t) {
        if (size >= LARGE_TEXT) AdviseLargePages(buffer, size);
        Filler filler{buffer, buffer + size};
        WriteTo(filler, depth, tab, newline);
        // The same value gives the same bytes twice; anything else is a value changed meanwhile.
        if (filler.overflow || filler.at != buffer + size)
            throw std::logic_error("json::JSON changed while its text was written");
        return size;
    });
    return out;
}

template <typename Sink>
void JSON::WriteTo(Sink& out, std::int32_t depth, const std::string& tab, const std::string& newline) const {
    switch (kind) {
        case Class::Null:
            PutLiteral(out, "null");
            return;
        case Class::Boolean:
            if (data.Bool)
                PutLiteral(out, "true");
            else
                PutLiteral(out, "false");
            return;
        case Class::Integral: {
            char buffer[24];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, data.Int).ptr;
            out.Put(buffer, static_cast<std::size_t>(end - buffer));
            return;
        }
        case Class::Floating: {
            // What a default-formatted stream writes (%g, 6 digits), with "." whatever the locale;
            // NaN and infinities have no JSON form and are written as null.
            if (!std::isfinite(data.Float)) {
                PutLiteral(out, "null");
                return;
            }
            char buffer[64];
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, data.Float, std::chars_format::general, 6).ptr;
            out.Put(buffer, static_cast<std::size_t>(end - buffer));
            return;
        }
        case Class::String:
            out.Put('"');
            PutEscaped(out, *data.String);
            out.Put('"');
            return;
        case Class::Object: {
            std::string pad;
            for (std::int32_t i = 0; i < depth; ++i) pad += tab;
            const bool spaced = !pad.empty();
            out.Put('{');
            PutText(out, newline);
            bool first = true;
            for (const auto& [key, value] : *data.Map) {
                if (!first) {
                    out.Put(',');
                    PutText(out, newline);
                }
                first = false;
                PutText(out, pad);
                out.Put('"');
                PutText(out, key);  // keys are stored escaped
                out.Put('"');
                if (spaced) out.Put(' ');
                out.Put(':');
                if (spaced) out.Put(' ');
                value.WriteTo(out, depth + 1, tab, newline);
            }
            pad.erase(0, 2);
            PutText(out, newline);
            PutText(out, pad);
            out.Put('}');
            return;
        }
        case Class::Array: {
            const bool spaced = depth > 0 && !tab.empty();
            out.Put('[');
            bool first = true;
            for (const auto& value : *data.List) {
                if (!first) {
                    out.Put(',');
                    if (spaced) out.Put(' ');
                }
                first = false;
                value.WriteTo(out, depth + 1, tab, newline);
            }
            out.Put(']');
            return;
        }
    }
}

}  // namespace json
