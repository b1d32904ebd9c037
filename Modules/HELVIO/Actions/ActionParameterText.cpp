#include "Modules/HELVIO/Actions/ActionParameterText.h"

#include "Base/Common/ActionSystem/ActionSystemTypes.h"

#include <boost/algorithm/string/trim.hpp>

#include <charconv>

namespace Korvel::Helvio {

std::optional<std::string> ParameterText(const Korvel::Common::ActionParameters& parameters, const std::string& name) {
    const auto& map = parameters.GetMap();
    const auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    // Byte strings have no text form of their own there: they are the text.
    if (const auto* bytes = boost::get<std::string>(&found->second)) return *bytes;
    return Korvel::Common::VariantPropertyToString(found->second);
}

std::optional<std::uint64_t> ParameterNumber(const Korvel::Common::ActionParameters& parameters,
                                             const std::string& name) {
    auto text = ParameterText(parameters, name);
    if (!text) return std::nullopt;
    boost::trim(*text);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (text->empty() || error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return number;
}

}  // namespace Korvel::Helvio
