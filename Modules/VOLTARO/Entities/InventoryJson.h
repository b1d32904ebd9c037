#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Korvel::Voltaro {

/// The value rounded to `digits` decimal places (the factor in double precision, the rest in T).
template <typename T>
T SetDecimalFigures(T value, std::uint8_t digits) {
    const T factor = static_cast<T>(std::pow(10.0, static_cast<double>(digits)));
    return static_cast<T>(std::round(value * factor) / factor);
}

/// A JSON array of the elements' JSON forms in order, skipping null ones; null for an empty list.
template <typename T>
json::JSON VectorToJsonChild(const std::vector<T>& elements) {
    json::JSON array;
    std::uint32_t index = 0;
    for (const auto& element : elements) {
        json::JSON value = static_cast<json::JSON>(element);
        if (value.IsNull()) continue;
        array[index++] = std::move(value);
    }
    return array;
}

}  // namespace Korvel::Voltaro
