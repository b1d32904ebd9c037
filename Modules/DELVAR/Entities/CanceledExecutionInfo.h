#pragma once

#include <boost/property_tree/ptree.hpp>

#include <cstdint>

namespace Korvel::Delvar {

/// An execution the server has cancelled, or one the agent reports back to it.
class CanceledExecutionInfo {
public:
    std::int64_t id = 0;
    std::int64_t projectId = 0;

    CanceledExecutionInfo() = default;
    CanceledExecutionInfo(std::int64_t executionId, std::int64_t project) : id(executionId), projectId(project) {}
    /// Reads "id" and "projectId" (0 when absent).
    explicit CanceledExecutionInfo(const boost::property_tree::ptree& tree);

    /// {"id", "projectId"}.
    operator boost::property_tree::ptree() const;
    bool operator==(const CanceledExecutionInfo&) const = default;
};

}  // namespace Korvel::Delvar
