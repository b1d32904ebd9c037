#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace Korvel::Common::V2 {

/// A statement whose positional placeholders ("{n}", "%n%", "'{n}'", "'%n%'") became SQLite
/// parameters "?k"; values are bound, never pasted into the text.
struct SentencePlaceholders {
    /// One SQLite parameter: which value (0-based) it takes and whether it is bound as text.
    struct Parameter {
        std::size_t valueIndex = 0;
        bool asText = false;
    };

    /// The statement text with "?k" parameters.
    std::string text;
    /// Parameter k (1-based) is parameters[k - 1].
    std::vector<Parameter> parameters;

    /// Rewrites `statement` for `valueCount` values. Throws std::invalid_argument when a value is
    /// missing or left unused, or when a placeholder sits inside a longer string literal.
    static SentencePlaceholders Rewrite(const std::string& statement, std::size_t valueCount);
};

}  // namespace Korvel::Common::V2
