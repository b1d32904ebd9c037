#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace json {

/// A small JSON value: null, object (members ordered by key bytes), array, string, floating,
/// integral or boolean; with a recursive-descent parser (Load) and a text writer (dump, strUgly).
class JSON {
public:
    /// The kinds of a value.
    enum class Class : std::int32_t {
        Null = 0,
        Object = 1,
        Array = 2,
        String = 3,
        Floating = 4,
        Integral = 5,
        Boolean = 6
    };

    /// Nesting deeper than this in parsed text gives Null (and a message on stderr).
    static constexpr int MAX_PARSE_DEPTH = 512;

    /// The elements of an Array.
    using List = std::vector<JSON>;

    /// The content of a value; the pointers are owned and never null for their kinds.
    union BackingData {
        BackingData() : Int(0) {}
        BackingData(double value) : Float(value) {}
        BackingData(std::int64_t value) : Int(value) {}
        BackingData(bool value) : Bool(value) {}
        BackingData(std::string value) : String(new std::string(std::move(value))) {}

        std::vector<JSON>* List;
        std::map<std::string, JSON>* Map;
        std::string* String;
        double Float;
        std::int64_t Int;
        bool Bool;
    };

    /// Null.
    JSON() = default;
    /// Null.
    JSON(std::nullptr_t) {}
    /// A String holding a copy of the text.
    JSON(const std::string& text) : data(text), kind(Class::String) {}
    /// A String holding a copy of the text.
    JSON(const char* text) : data(std::string(text)), kind(Class::String) {}
    /// An Integral.
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JSON(T value) : data(static_cast<std::int64_t>(value)), kind(Class::Integral) {}
    /// A Boolean.
    template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    JSON(T value) : data(static_cast<bool>(value)), kind(Class::Boolean) {}
    /// A Floating.
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    JSON(T value) : data(static_cast<double>(value)), kind(Class::Floating) {}
    /// Deep copy.
    JSON(const JSON& other);
    /// Takes the content; the source becomes Null.
    JSON(JSON&& other) noexcept;
    ~JSON();

    /// Deep copy; assigning a value to itself changes nothing.
    JSON& operator=(const JSON& other);
    /// Takes the content; the source becomes Null.
    JSON& operator=(JSON&& other) noexcept;
    /// A String holding a copy.
    JSON& operator=(const std::string& text);
    /// A String holding a copy.
    JSON& operator=(const char* text) { return *this = std::string(text); }
    /// A Boolean, Floating or Integral (unsigned values above the signed maximum wrap).
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    JSON& operator=(T value);

    /// A new empty value of the kind.
    static JSON Make(Class kind);
    /// Parses the text from its first character; text after the first complete value is ignored.
    /// Malformed input is reported on stderr and gives a partial or empty value; throws
    /// std::invalid_argument for a number without digits and std::out_of_range for an integer
    /// beyond 64 bits.
    static JSON Load(const std::string& text);

    /// Makes the value an Object (other content is dropped) and gives the member, inserted as Null.
    JSON& operator[](const std::string& key);
    /// Makes the value an Array (other content is dropped), grows it with Null to index + 1.
    /// Growing moves the elements: references to them do not survive it.
    JSON& operator[](std::uint32_t index);
    /// Makes the value an Array and appends the element.
    void append(JSON value);
    /// Gives the value the empty content of another kind; nothing when it already has it.
    void SetType(Class kind);

    /// The kind.
    Class JSONType() const { return kind; }
    /// Whether the kind is Null (an empty object, array or string is not).
    bool IsNull() const { return kind == Class::Null; }
    /// Members of an Object, array elements or 0.
    std::size_t size() const;
    /// Whether an Object has the key.
    bool hasKey(const std::string& key) const;
    /// The members of an Object (empty for other kinds).
    const std::map<std::string, JSON>& ObjectRange() const;
    /// The elements of an Array (empty for other kinds).
    const std::vector<JSON>& ArrayRange() const;

    /// A String's text escaped as for output; empty (ok false) for other kinds.
    std::string ToString(bool& ok) const;
    std::string ToString() const;
    /// A Boolean's value; false (ok false) for other kinds.
    bool ToBool(bool& ok) const;
    bool ToBool() const;
    /// An Integral's value; 0 (ok false) for other kinds.
    std::int64_t ToInt(bool& ok) const;
    std::int64_t ToInt() const;
    /// A Floating's value; 0.0 (ok false) for other kinds.
    double ToFloat(bool& ok) const;
    double ToFloat() const;

    /// The value as JSON text: `tab` repeated per depth indents object members, `newline` breaks
    /// object lines; arrays stay on one line. Floating values use 6 significant digits and ".".
    std::string dump(std::int32_t depth = 1, std::string tab = "  ", std::string newline = "\n") const;
    /// The compact form: no blanks, no line breaks.
    std::string strUgly() const { return dump(1, "", ""); }

private:
    friend class JSONParser;

    /// Frees the owned content without changing the kind.
    void ClearInternal();
    void CopyFrom(const JSON& other);
    /// Writes the text into a sink of the writer's own (see JSON.cpp): a counter or a buffer.
    template <typename Sink>
    void WriteTo(Sink& out, std::int32_t depth, const std::string& tab, const std::string& newline) const;

    BackingData data;
    Class kind = Class::Null;
};

/// Appends the escaped form of a text as the writer puts it between quotes.
void AppendEscaped(std::string& out, const std::string& text);
/// The escaped form of a text, without the surrounding quotes.
std::string json_escape(const std::string& text);

template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int>>
JSON& JSON::operator=(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        SetType(Class::Boolean);
        data.Bool = value;
    } else if constexpr (std::is_floating_point_v<T>) {
        SetType(Class::Floating);
        data.Float = static_cast<double>(value);
    } else {
        SetType(Class::Integral);
        data.Int = static_cast<std::int64_t>(value);
    }
    return *this;
}

/// An empty Array.
inline JSON Array() { return JSON::Make(JSON::Class::Array); }

}  // namespace json
