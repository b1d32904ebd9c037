#pragma once

#include "Modules/DELVAR/Entities/CanceledExecutionInfo.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace Korvel::Delvar {

/// The exchange of pending and cancelled executions with the server.
class StateInfo {
public:
    std::vector<ExecutionInfo> executions;
    std::vector<CanceledExecutionInfo> cancelations;

    StateInfo() = default;
    /// Reads the server's JSON text; throws the parser's exception for text that is not JSON and
    /// the reader's for an execution without its required keys. Absent or null lists stay empty.
    explicit StateInfo(const std::string& text);

    /// "cancelations" (a list, or the text "null" when empty) and "executions" (always "null").
    operator boost::property_tree::ptree() const;
};

/// The indented JSON text of the state, every value a string, the "null" texts bare JSON nulls.
std::ostream& operator<<(std::ostream& out, const StateInfo& state);

}  // namespace Korvel::Delvar
