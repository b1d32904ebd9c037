#include "Base/Common/ActionSystem/ActionResponse.h"

#include "Base/Common/Platform/Platform.h"

#include <type_traits>

namespace Korvel::Common {

ActionResponse::ActionResponse()
    : _creationTime(std::chrono::time_point_cast<std::chrono::microseconds>(Platform::Clock().Now())) {}

namespace {

struct SameValue : boost::static_visitor<bool> {
    template <typename A, typename B>
    bool operator()(const A& left, const B& right) const {
        if constexpr (!std::is_same_v<A, B>) {
            return false;
        } else if constexpr (requires { left == right; }) {
            return left == right;
        } else {
            return true;  // a kind without equality: same kind counts as equal
        }
    }
};

bool SameRows(const ActionResponseTable& left, const ActionResponseTable& right) {
    const auto& a = left.GetRows();
    const auto& b = right.GetRows();
    if (a.size() != b.size()) return false;
    SameValue same;
    for (std::size_t row = 0; row < a.size(); ++row) {
        if (a[row].size() != b[row].size()) return false;
        for (std::size_t cell = 0; cell < a[row].size(); ++cell)
            if (!boost::apply_visitor(same, a[row][cell], b[row][cell])) return false;
    }
    return true;
}

}  // namespace

bool ActionResponse::operator==(const ActionResponse& other) const {
    return _actionId == other._actionId && _success == other._success && SameRows(_table, other._table);
}

}  // namespace Korvel::Common
