#pragma once

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Modules/VOLTARO/DataAccess/StoreRetry.h"

#include <charconv>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Voltaro::V2::StoreCells {

using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceRows;
using Korvel::Common::V2::SentenceValue;

/// The first column of the first row read as T, or nothing when there is no row.
template <typename T>
inline std::optional<T> FirstCell(const std::string& sentence, const std::vector<SentenceValue>& values) {
    DataBase unit;
    const SentenceRows rows = unit.ExecuteSentence(sentence, values);
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return std::get<T>(rows.front().front());
}

/// A reader: the value, or the fallback when there is no row or the read gave up.
template <typename T>
T ReadOr(T fallback, const std::string& failure, const std::string& sentence, const std::vector<SentenceValue>& values,
         const std::string& giveUp = "") {
    std::exception_ptr ignored;
    const auto result = StoreRetry::Run(
        failure, giveUp.empty() ? failure : giveUp, [&] { return FirstCell<T>(sentence, values); }, ignored);
    return result && *result ? **result : fallback;
}

/// A writer: runs the statement and commits; throws on what it gave up on.
inline bool Write(const std::string& failure, const std::string& sentence, const std::vector<SentenceValue>& values) {
    std::exception_ptr error;
    const auto result = StoreRetry::Run(
        failure,
        [&] {
            DataBase unit;
            unit.ExecuteSentence(sentence, values);
            unit.Commit();
            return true;
        },
        error);
    if (!result) std::rethrow_exception(error);
    return true;
}

/// A row count, which comes back as text; text that is not a number counts as 0.
inline std::int64_t CountCell(const SentenceValue& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        return error == std::errc() && end == text->data() + text->size() ? value : 0;
    }
    if (const auto* number = std::get_if<std::int64_t>(&cell)) return *number;
    if (const auto* number = std::get_if<std::int32_t>(&cell)) return *number;
    return 0;
}

}  // namespace Korvel::Voltaro::V2::StoreCells
