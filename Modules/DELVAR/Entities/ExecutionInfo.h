#pragma once

#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <vector>

namespace Korvel::Delvar {

/// One software-delivery execution: a project of ordered packages, its users and its times.
class ExecutionInfo {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// The execution's state as its project sets it; 1 and 2 count as pending in the store.
    enum Status : std::int32_t {
        NOT_HANDLED = -1,
        DOWNLOADING = 1,
        EXECUTING = 2,
        COMPLETED = 3,
        FAILED = 4,
        INTERRUPTED = 5,
        CANCELLED = 6,
    };
    /// Project types; every other one is an ordinary project.
    enum PackageTypes : std::int32_t { UPDATE = 2 };

    std::int64_t id = 0;
    std::vector<PackageInfo> packages;
    std::int32_t executionType = -1;
    std::int32_t projectType = -1;
    std::int32_t status = NOT_HANDLED;
    std::int16_t attempts = 0;
    std::int16_t retry = 5;
    /// Minutes.
    std::int16_t retryInterval = 5;
    std::int64_t projectId = 0;
    std::vector<CredentialInfo> credentials;
    TimePoint downloadTime{};
    TimePoint installationTime{};

    ExecutionInfo() = default;
    /// Reads an execution as the server sends it; throws the property-tree reader's exception when
    /// "id", "projectId" or "projectType" is missing or not a number.
    explicit ExecutionInfo(const boost::property_tree::ptree& tree);

    /// The status document: "id" and one "packages" entry per package, in list order.
    boost::property_tree::ptree GetAgentExecutionStatusInfo() const;
    /// Whole seconds until the download time; 0 when it has come.
    std::int64_t GetPendingSecondsToDownload() const;
    /// Whole seconds until the installation time; 0 when it has come.
    std::int64_t GetPendingSecondsToExecute() const;
};

}  // namespace Korvel::Delvar
