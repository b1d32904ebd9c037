#include "Base/Common/ActionSystem/ActionParameters.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringConverter.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/format.hpp>

namespace Korvel::Common {

using Conversions::FloatConversionErrorSerializer;
using Conversions::IntegerConversionErrorSerializer;
using Conversions::StringConverter;

template <typename T>
void ActionParameters::SetValueFromInteger(const std::string& name, const std::string& text) {
    const auto value = StringConverter::ParseInteger<T>(text);
    if (!value) {
        KLOG_ERR((boost::format("Failed to parse int64_t parameter '%1%'. Error: %2%") % text %
                  IntegerConversionErrorSerializer::Serialize(value.error()))
                     .str());
        return;
    }
    Set<T>(name, *value);
}

template <typename T>
void ActionParameters::SetValueFromFloat(const std::string& name, const std::string& text) {
    const auto value = StringConverter::ParseFloat<T>(text);
    if (!value) {
        KLOG_ERR((boost::format("Failed to parse float parameter '%1%'. Error: %2%") % text %
                  FloatConversionErrorSerializer::Serialize(value.error()))
                     .str());
        return;
    }
    Set<T>(name, *value);
}

void ActionParameters::SetFromStrString(const std::string& name, std::uint32_t kind, const std::string& text) {
    using namespace ActionSystemTypes;
    switch (kind) {
        case Bool: {
            const auto value = StringConverter::ParseInteger<std::int32_t>(text);
            if (!value) {
                KLOG_ERR((boost::format("Failed to parse boolean parameter '%1%'. Error: %2%") % text %
                          IntegerConversionErrorSerializer::Serialize(value.error()))
                             .str());
                return;
            }
            Set<bool>(name, *value != 0);
            return;
        }
        case UnsignedInt:
            SetValueFromInteger<std::uint32_t>(name, text);
            return;
        case UnsignedLong:
            SetValueFromInteger<std::uint64_t>(name, text);
            return;
        case Int:
            SetValueFromInteger<std::int32_t>(name, text);
            return;
        case Long:
            SetValueFromInteger<std::int64_t>(name, text);
            return;
        case Float:
            SetValueFromFloat<float>(name, text);
            return;
        case Double:
            SetValueFromFloat<double>(name, text);
            return;
        case WideString:
            Set<wxString>(name, WxStringFromStdString(text));
            return;
        default:
            return;  // configuration, bytes, time points and unknown kinds have no text form
    }
}

}  // namespace Korvel::Common
