#include "Base/Common/ActionSystem/ActionSystemTypes.h"

#include <charconv>
#include <system_error>

namespace Korvel::Common {

namespace {

// Six decimals in fixed notation, always with a point whatever the locale.
template <typename T>
std::string FixedSix(T value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

struct TextForm : boost::static_visitor<std::string> {
    std::string operator()(bool value) const { return value ? "1" : "0"; }
    std::string operator()(std::uint32_t value) const { return std::to_string(value); }
    std::string operator()(std::uint64_t value) const { return std::to_string(value); }
    std::string operator()(std::int32_t value) const { return std::to_string(value); }
    std::string operator()(std::int64_t value) const { return std::to_string(value); }
    std::string operator()(float value) const { return FixedSix(value); }
    std::string operator()(double value) const { return FixedSix(value); }
    // UTF-8 both ways, so texts survive a save and reload in any locale.
    std::string operator()(const wxString& value) const { return std::string(value.utf8_str()); }
    std::string operator()(const AgentConfigurationInfo&) const { return VARIANT_NOT_SERIALIZABLE; }
    std::string operator()(const std::string&) const { return VARIANT_NOT_SERIALIZABLE; }
    std::string operator()(const ActionTimePoint&) const { return VARIANT_NOT_SERIALIZABLE; }
};

}  // namespace

std::string VariantPropertyToString(const ActionSystemTypes::VariantProperty& value) {
    TextForm visitor;
    return boost::apply_visitor(visitor, value);
}

}  // namespace Korvel::Common
