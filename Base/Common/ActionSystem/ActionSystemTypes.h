#pragma once

#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"

#include <wx/string.h>
#include <boost/variant.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace Korvel::Common {

/// Time points of the action system: system clock with microsecond ticks.
using ActionTimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

namespace ActionSystemTypes {

/// The kind numbers of an action value: the position of its alternative in `VariantProperty`.
enum VariantPropertyEnum : std::uint32_t {
    Bool = 0,
    UnsignedInt = 1,
    UnsignedLong = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    WideString = 7,
    ConfigurationInfo = 8,
    ByteString = 9,
    TimePoint = 10,
};

/// An action value; the zero-based alternative index is its kind number. Default: bool false.
using VariantProperty = boost::variant<bool, std::uint32_t, std::uint64_t, std::int32_t, std::int64_t, float, double,
                                       wxString, AgentConfigurationInfo, std::string, ActionTimePoint>;

/// The alternative T of a value; throws boost::bad_get when the value holds another kind.
template <typename T>
T& GetVariantPropertyValue(VariantProperty& value) {
    return boost::get<T>(value);
}

/// The alternative T of a value; throws boost::bad_get when the value holds another kind.
template <typename T>
const T& GetVariantPropertyValue(const VariantProperty& value) {
    return boost::get<T>(value);
}

}  // namespace ActionSystemTypes

/// Text of the kinds that have no text form.
inline constexpr const char* VARIANT_NOT_SERIALIZABLE = "Invalid value or serialization not supported";

/// The text form of an action value: "1"/"0", decimal integers, six decimals for float and
/// double, UTF-8 for wide text; the kinds 8 to 10 give "Invalid value or serialization not supported".
std::string VariantPropertyToString(const ActionSystemTypes::VariantProperty& value);

}  // namespace Korvel::Common
