#include "Base/Common/Util/StringDistanceCalculator.h"

#include <algorithm>
#include <vector>

namespace Korvel::Common {

std::size_t StringDistanceCalculator::GetLevenshteinDistance(std::string const& a, std::string const& b) {
    // Two rows over the shorter text: the full matrix of long texts would not fit in memory.
    const std::string& rows = a.size() >= b.size() ? a : b;
    const std::string& columns = a.size() >= b.size() ? b : a;
    std::vector<std::size_t> previous(columns.size() + 1);
    std::vector<std::size_t> current(columns.size() + 1);
    for (std::size_t j = 0; j <= columns.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= columns.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (rows[i - 1] == columns[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[columns.size()];
}

double StringDistanceCalculator::CalculateSimilarityScore(std::string const& a, std::string const& b) {
    const std::size_t longer = std::max(a.size(), b.size());
    if (longer == 0) return 100.0;
    const double distance = static_cast<double>(GetLevenshteinDistance(a, b));
    return (1.0 - distance / static_cast<double>(longer)) * 100.0;
}

}  // namespace Korvel::Common
