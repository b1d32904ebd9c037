#pragma once

#include "Base/Common/DataAccess/SentenceValue.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace Korvel::Common::V2 {

/// A result cell as an integer: numbers as they are (a double truncated); counts and row ids come
/// back as decimal text, and a text that is not a number counts as 0, as does NULL.
inline std::int64_t CellNumber(const SentenceValue& cell) {
    return std::visit(
        [](const auto& value) -> std::int64_t {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                std::int64_t number = 0;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
                return error == std::errc() && end == value.data() + value.size() ? number : 0;
            } else if constexpr (std::is_same_v<T, SentenceNull>) {
                return 0;
            } else {
                return static_cast<std::int64_t>(value);
            }
        },
        cell);
}

/// A result cell as text: text as it is, NULL as "", a number in decimal.
inline std::string CellText(const SentenceValue& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    if (std::holds_alternative<SentenceNull>(cell)) return {};
    return std::to_string(CellNumber(cell));
}

}  // namespace Korvel::Common::V2
