#include "Modules/TABULO/DataAccess/SentenceCells.h"

#include <type_traits>
#include <variant>

namespace Korvel::Tabulo {

std::int64_t CellInteger(const Korvel::Common::V2::SentenceValue& cell) {
    return std::visit(
        [](const auto& value) -> std::int64_t {
            using Cell = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Cell, std::string>)
                return std::stoll(value, nullptr, 10);
            else if constexpr (std::is_arithmetic_v<Cell>)
                return static_cast<std::int64_t>(value);
            else
                return 0;
        },
        cell);
}

std::string CellText(const Korvel::Common::V2::SentenceValue& cell) {
    return std::visit(
        [](const auto& value) -> std::string {
            using Cell = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Cell, std::string>)
                return value;
            else if constexpr (std::is_arithmetic_v<Cell>)
                return std::to_string(value);
            else
                return "";
        },
        cell);
}

}  // namespace Korvel::Tabulo
