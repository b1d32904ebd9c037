#pragma once

// The reading, writing and comparing rules that every inventory record follows, driven by a table
// of its fields. Include only in the records' .cpp files (it pulls in the property tree and wx).

#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"

#include <wx/string.h>
#include <boost/property_tree/ptree.hpp>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Korvel::Common::InventoryFields {

namespace pt = boost::property_tree;

/// How a stored text becomes the field's text, and how a narrow field's text goes into a tree.
enum class Coding {
    /// Narrow texts as they are; wide texts decoded from UTF-8 (bytes that are not UTF-8 one for one).
    Default,
    /// Wide texts through the process's multibyte conversion (UTF-8 decoding when that fails);
    /// narrow texts written to a tree as UTF-8 of their locale reading.
    Locale,
    /// Narrow texts decoded as UTF-8 and encoded back in the process's multibyte encoding.
    ThroughWide,
};

/// Which faces of the record a field takes part in.
enum Use : unsigned { Read = 1, Json = 2, Compare = 4, All = Read | Json | Compare };

/// One field of record R: its JSON (and reader) key, its tree key (none: not in the tree).
template <typename R, typename M>
struct Field {
    const char* json;
    const char* tree;
    M R::*member;
    Coding coding;
    unsigned use;
};

/// A field entry of a record's table.
template <typename R, typename M>
constexpr Field<R, M> F(const char* json, const char* tree, M R::*member, Coding coding = Coding::Default,
                        unsigned use = All) {
    return {json, tree, member, coding, use};
}

/// The text decoded as UTF-8; bytes that are not UTF-8 are taken one for one.
wxString WideFromUtf8(const std::string& text);
/// The wide text of a stored text in the process's multibyte encoding, else decoded as UTF-8.
wxString WideFromLocale(const std::string& text);
/// The text decoded as UTF-8 and encoded back in the process's multibyte encoding; the text
/// itself when that encoding cannot hold it.
std::string NarrowThroughWide(const std::string& text);
/// UTF-8 of a wide text.
std::string Utf8(const wxString& text);

// One value read under `key` by the rules of the records: 0, false or "" when it is missing or
// does not convert (whole decimal text within the type's range; "true", "false", "1", "0").
template <typename T>
void ReadValue(const pt::ptree& tree, const std::string& key, T& out, Coding) {
    static_assert(std::is_integral_v<T>, "an inventory field is an integer, a flag or a text");
    out = ConfigurationPtree::GetOr<T>(tree, key, T{});
}
void ReadValue(const pt::ptree& tree, const std::string& key, std::string& out, Coding coding);
void ReadValue(const pt::ptree& tree, const std::string& key, wxString& out, Coding coding);

/// The JSON value of a field: integers and flags as they are, wide texts as UTF-8 strings.
template <typename T>
json::JSON JsonValue(const T& value) {
    if constexpr (std::is_same_v<T, wxString>) {
        return json::JSON(Utf8(value));
    } else {
        return json::JSON(value);
    }
}

/// The tree text of a field: decimal numbers, "true"/"false", texts as the coding says.
template <typename T>
std::string TreeText(const T& value, Coding coding) {
    if constexpr (std::is_same_v<T, wxString>) {
        return Utf8(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return coding == Coding::Locale ? Utf8(WideFromLocale(value)) : value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ConfigurationPtree::BoolText(value);
    } else {
        return std::to_string(+value);
    }
}

/// Appends a child `key` holding `text` (keys are taken whole, never as paths).
inline void Append(pt::ptree& tree, const std::string& key, const std::string& text) {
    tree.push_back({key, pt::ptree(text)});
}

/// Reads every field of the table that is read back.
template <typename R, typename... M>
void ReadFields(const pt::ptree& tree, R& record, const std::tuple<Field<R, M>...>& fields) {
    std::apply(
        [&](const auto&... field) {
            ((field.use & Read ? ReadValue(tree, field.json, record.*field.member, field.coding) : void()), ...);
        },
        fields);
}

/// Sets every written field of the table as a member of the JSON object.
template <typename R, typename... M>
void WriteFields(json::JSON& object, const R& record, const std::tuple<Field<R, M>...>& fields) {
    std::apply(
        [&](const auto&... field) {
            ((field.use & Json ? void(object[field.json] = JsonValue(record.*field.member)) : void()), ...);
        },
        fields);
}

/// Appends every field that has a tree key, in table order.
template <typename R, typename... M>
void AppendFields(pt::ptree& tree, const R& record, const std::tuple<Field<R, M>...>& fields) {
    std::apply(
        [&](const auto&... field) {
            ((field.tree != nullptr ? Append(tree, field.tree, TreeText(record.*field.member, field.coding)) : void()),
             ...);
        },
        fields);
}

/// Whether every compared field of the table is equal.
template <typename R, typename... M>
bool SameFields(const R& left, const R& right, const std::tuple<Field<R, M>...>& fields) {
    return std::apply(
        [&](const auto&... field) {
            return ((!(field.use & Compare) || left.*field.member == right.*field.member) && ...);
        },
        fields);
}

/// The entries of the list child `key`, each read by the element's tree constructor (texts:
/// each entry's own text); empty when the child is missing or has no entries (null, [], a scalar).
template <typename T>
std::vector<T> ReadList(const pt::ptree& tree, const std::string& key) {
    std::vector<T> list;
    const auto child = tree.get_child_optional(key);
    if (!child) return list;
    for (const auto& entry : *child) {
        if constexpr (std::is_same_v<T, wxString>) {
            list.push_back(WideFromUtf8(entry.second.data()));
        } else {
            list.emplace_back(entry.second);
        }
    }
    return list;
}

/// A record's JSON form, as a function for the list writers.
template <typename T>
json::JSON RecordJson(const T& record) {
    return static_cast<json::JSON>(record);
}

/// The list as a JSON array filled element by element into a fresh value: null when empty.
template <typename T, typename ToJson>
json::JSON FreshList(const std::vector<T>& list, ToJson toJson) {
    json::JSON array;
    for (const auto& element : list) array.append(toJson(element));
    return array;
}

/// The list as a JSON array that starts empty: [] when empty.
template <typename T, typename ToJson>
json::JSON StartedList(const std::vector<T>& list, ToJson toJson) {
    json::JSON array = json::Array();
    for (const auto& element : list) array.append(toJson(element));
    return array;
}

/// A JSON object holding the table's written fields.
template <typename R, typename... M>
json::JSON ObjectOf(const R& record, const std::tuple<Field<R, M>...>& fields) {
    json::JSON object = json::JSON::Make(json::JSON::Class::Object);
    WriteFields(object, record, fields);
    return object;
}

/// A tree holding the table's tree fields in table order.
template <typename R, typename... M>
pt::ptree TreeOf(const R& record, const std::tuple<Field<R, M>...>& fields) {
    pt::ptree tree;
    AppendFields(tree, record, fields);
    return tree;
}

/// A list child holding one unnamed entry per element, each built by `toTree`.
template <typename T, typename ToTree>
pt::ptree TreeList(const std::vector<T>& list, ToTree toTree) {
    pt::ptree array;
    for (const auto& element : list) array.push_back({"", toTree(element)});
    return array;
}

}  // namespace Korvel::Common::InventoryFields
