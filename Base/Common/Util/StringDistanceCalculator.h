#pragma once

#include <cstddef>
#include <string>

namespace Korvel::Common {

/// Edit distance and similarity of two texts, byte by byte and case-sensitive.
class StringDistanceCalculator {
public:
    /// The Levenshtein distance of `a` and `b`.
    std::size_t GetLevenshteinDistance(std::string const& a, std::string const& b);
    /// (1 - distance / longer length) * 100; 100 for two empty texts.
    double CalculateSimilarityScore(std::string const& a, std::string const& b);
};

}  // namespace Korvel::Common
