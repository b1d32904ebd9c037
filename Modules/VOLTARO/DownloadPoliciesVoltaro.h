#pragma once

#include "Base/Common/Entities/Configuration/VoltaroConfigurationInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Modules/VOLTARO/VoltaroActionCodes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Korvel::Voltaro {

/// Keeps the stored energy-plan policy in step with the server: asks which policy is assigned,
/// downloads a changed one, stores it and plans its application and power tracking.
class DownloadPoliciesVoltaro : public Korvel::Common::ActionPerformerBase, protected VoltaroActionCodes {
public:
    /// Delay of the one retry after a failed download.
    static constexpr std::chrono::seconds SECONDS_TO_RETRY_GET_POLICY_FILE{60};

    /// Copies the "voltaro" section of the dependencies' configuration; throws std::bad_weak_ptr
    /// when they are gone. The action table is not kept.
    DownloadPoliciesVoltaro(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                            ActionMap& actionMap);

    /// One synchronization run; returns at once when another one is running.
    void DownloadPolicies();
    /// Moves the synchronization schedule one period ahead.
    void ReScheduleDownloadPolicies();
    /// Whether the synchronization or the inventory schedule is usable.
    bool IsValidConfig();
    /// Fetches a changed policy and stores it.
    void DownloadPolicy();
    /// The downloaded file of a changed policy; null when there is nothing to store.
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> GetPolicyFile();
    /// Reads and stores the policy file and plans its actions; false when it was refused.
    bool SavePolicyInDatabase(const Korvel::Common::DownloadFileResponseInfo& response);
    /// The assigned policy id and its update date: -1 when unknown, 0 when none is assigned.
    std::pair<std::int32_t, std::int64_t> GetPolicyInfo();
    /// The file service's verdict on the policy file.
    std::uint32_t GetPolicyFileStatusOnServer(const std::uint32_t& policyId);
    /// The agent GUID; empty when there is none.
    std::string GetGuid();

    /// Period of the policy application and power tracking.
    static constexpr std::chrono::seconds APPLY_PERIOD{600};

protected:
    std::optional<Korvel::Common::VoltaroConfigurationInfo> _configuration;
    std::mutex _downloadMutex;
};

}  // namespace Korvel::Voltaro
