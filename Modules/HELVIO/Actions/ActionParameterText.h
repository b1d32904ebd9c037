#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Helvio {

/// The text form of a parameter whatever its kind (wide text as UTF-8, byte strings as they are);
/// none when absent.
std::optional<std::string> ParameterText(const Korvel::Common::ActionParameters& parameters, const std::string& name);
/// The parameter as a whole unsigned decimal number of at most 64 bits (blanks around it allowed);
/// none when absent or not such a number.
std::optional<std::uint64_t> ParameterNumber(const Korvel::Common::ActionParameters& parameters,
                                             const std::string& name);

}  // namespace Korvel::Helvio
