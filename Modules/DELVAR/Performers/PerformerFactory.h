#pragma once

#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/PerformerBase.h"

#include <chrono>
#include <memory>
#include <vector>

namespace Korvel::Delvar {

/// Chooses the performer of a package by project type, package type and action type.
class PerformerFactory {
public:
    /// `timeout` bounds every run of the performers it makes.
    explicit PerformerFactory(std::chrono::milliseconds timeout = PerformerBase::TIME_OUT_EXECUTION);

    /// The performer of the package with the usable form of the credentials; empty for an update
    /// project's unsupported package type and for the kinds this agent does not carry out yet.
    std::unique_ptr<PerformerBase> GetPerformer(PackageInfo& package, std::vector<CredentialInfo> credentials,
                                                const std::int32_t& projectType) const;

private:
    std::chrono::milliseconds _timeout;
};

}  // namespace Korvel::Delvar
