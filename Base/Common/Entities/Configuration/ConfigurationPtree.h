#pragma once

// Reading and writing of the configuration records as property trees. Include only in .cpp files.

#include "Base/Common/Util/StringConverter.h"

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cctype>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Korvel::Common {

namespace ConfigurationPtree {

/// The typed value of a tree text: integers as whole decimal text (unsigned ones refuse "-" and
/// every value must fit the type), booleans as "true", "false", "1" or "0", texts as they are.
template <typename T>
std::optional<T> Convert(const std::string& text) {
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else if constexpr (std::is_same_v<T, bool>) {
        std::string value = text;
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        if (value == "true" || value == "1") return true;
        if (value == "false" || value == "0") return false;
        return std::nullopt;
    } else {
        static_assert(std::is_integral_v<T>, "Convert needs a text, a boolean or an integer type");
        auto value = Conversions::StringConverter::ParseInteger<T>(text);
        if (!value) return std::nullopt;
        return *value;
    }
}

/// The value at `key`; empty when the key is missing or its text does not convert.
template <typename T>
std::optional<T> GetOptional(const boost::property_tree::ptree& tree, const std::string& key) {
    const auto child = tree.get_child_optional(key);
    if (!child) return std::nullopt;
    return Convert<T>(child->data());
}

/// The value at `key`, or `fallback` when it is missing or does not convert.
template <typename T>
T GetOr(const boost::property_tree::ptree& tree, const std::string& key, T fallback) {
    return GetOptional<T>(tree, key).value_or(std::move(fallback));
}

/// The value at `key`; throws ptree_bad_path when it is missing and ptree_bad_data when it does not convert.
template <typename T>
T GetRequired(const boost::property_tree::ptree& tree, const std::string& key) {
    const auto child = tree.get_child_optional(key);
    if (!child)
        throw boost::property_tree::ptree_bad_path("No such node (" + key + ")",
                                                   boost::property_tree::ptree::path_type(key));
    auto value = Convert<T>(child->data());
    if (!value)
        throw boost::property_tree::ptree_bad_data("conversion of data to type failed (" + key + ")", child->data());
    return *value;
}

/// True when `key` holds a true value, `current` when it is missing or false; throws
/// ptree_bad_data when its text is not a boolean.
bool ReadTrueFlag(const boost::property_tree::ptree& tree, const std::string& key, bool current);

/// The text of a boolean as the records write it.
inline std::string BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace ConfigurationPtree

/// True when the node is there and its own text is not "null" (objects and arrays have empty text).
inline bool IsNotNullOptionalString(const boost::optional<const boost::property_tree::ptree&>& node) {
    return node && node->data() != "null";
}

/// The sub-record at `key` read into a default T, or empty when the key is missing or null.
template <typename T>
std::optional<T> GetOptionalObjectFromPtree(const boost::property_tree::ptree& tree, const std::string& key) {
    const boost::optional<const boost::property_tree::ptree&> child = tree.get_child_optional(key);
    if (!IsNotNullOptionalString(child)) return std::nullopt;
    T value;
    value = *child;
    return value;
}

/// Adds the record as a new child named `key` when the optional holds one.
template <typename T>
void AddChildIfOptionalHasValue(boost::property_tree::ptree& tree, const std::optional<T>& value,
                                const std::string& key) {
    if (value) tree.add_child(key, static_cast<boost::property_tree::ptree>(*value));
}

/// One unnamed child per element: leaves for texts and numbers (decimal), subtrees for records.
template <typename T>
boost::property_tree::ptree GetChildArrayFromVector(const std::vector<T>& values) {
    boost::property_tree::ptree array;
    for (const auto& value : values) {
        if constexpr (std::is_same_v<T, std::string>) {
            array.push_back({"", boost::property_tree::ptree(value)});
        } else if constexpr (std::is_integral_v<T>) {
            array.push_back({"", boost::property_tree::ptree(std::to_string(+value))});
        } else {
            array.push_back({"", static_cast<boost::property_tree::ptree>(value)});
        }
    }
    return array;
}

}  // namespace Korvel::Common
