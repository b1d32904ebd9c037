#pragma once

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace Korvel::Voltaro {

/// Readers of the policy file's values: a number is read whole, in decimal, and one that does not
/// fit its field counts as unreadable (as a missing key does).
struct PolicyFields {
    /// The number at `key`, or nothing when the key is missing, the text is not a whole number or
    /// the number does not fit T.
    template <typename T>
    static std::optional<T> Number(const boost::property_tree::ptree& node, const std::string& key) {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        const auto child = node.get_child_optional(boost::property_tree::ptree::path_type(key, '.'));
        if (!child || !child->empty()) return std::nullopt;
        const std::string& text = child->data();
        using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
        Wide value{};
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        if (begin != end && *begin == '-' && std::is_unsigned_v<T>) return std::nullopt;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop != end || begin == end) return std::nullopt;
        if (value < static_cast<Wide>(std::numeric_limits<T>::min()) ||
            value > static_cast<Wide>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(value);
    }
    /// The number at `key`, or the fallback.
    template <typename T>
    static T NumberOr(const boost::property_tree::ptree& node, const std::string& key, T fallback) {
        return Number<T>(node, key).value_or(fallback);
    }
    /// The number at `key`; a missing or unreadable one throws the tree's bad-data error.
    template <typename T>
    static T RequiredNumber(const boost::property_tree::ptree& node, const std::string& key) {
        const auto value = Number<T>(node, key);
        if (!value) throw boost::property_tree::ptree_bad_data("unreadable or missing number: " + key, key);
        return *value;
    }
    /// The text at `key`; a missing key or an object throws the tree's bad-path error.
    static std::string RequiredText(const boost::property_tree::ptree& node, const std::string& key) {
        const auto& child = node.get_child(boost::property_tree::ptree::path_type(key, '.'));
        if (!child.empty()) throw boost::property_tree::ptree_bad_data("not a text: " + key, key);
        return child.data();
    }
    /// The text at `key`, or the fallback when it is missing or not a text.
    static std::string TextOr(const boost::property_tree::ptree& node, const std::string& key,
                              const std::string& fallback = "") {
        const auto child = node.get_child_optional(boost::property_tree::ptree::path_type(key, '.'));
        if (!child || !child->empty()) return fallback;
        return child->data();
    }
};

}  // namespace Korvel::Voltaro
