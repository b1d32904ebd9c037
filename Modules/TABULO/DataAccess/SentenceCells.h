#pragma once

#include "Base/Common/DataAccess/SentenceValue.h"

#include <cstdint>
#include <string>

namespace Korvel::Tabulo {

/// A result cell as a signed 64-bit integer: integers as they are, texts read as base-10 (throws
/// std::invalid_argument or std::out_of_range when a text is not a number), NULL as 0.
std::int64_t CellInteger(const Korvel::Common::V2::SentenceValue& cell);
/// A result cell as text: texts as they are, numbers in decimal, NULL as the empty text.
std::string CellText(const Korvel::Common::V2::SentenceValue& cell);

}  // namespace Korvel::Tabulo
