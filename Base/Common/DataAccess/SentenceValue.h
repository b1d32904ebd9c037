#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Korvel::Common::V2 {

/// SQL NULL in a result cell (never bound by callers).
struct SentenceNull {
    bool operator==(const SentenceNull&) const = default;
};

/// A statement parameter or result cell of a unit of work. The alternatives keep their numbers:
/// 0 int32, 1 uint32, 2 int64, 3 uint64, 4 text, 5 double, 6 NULL.
using SentenceValue =
    std::variant<std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, std::string, double, SentenceNull>;

/// One result row, one value per result column in statement order.
using SentenceRow = std::vector<SentenceValue>;
/// The rows of a statement (empty for statements without rows).
using SentenceRows = std::vector<SentenceRow>;

}  // namespace Korvel::Common::V2
