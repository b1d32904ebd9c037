#pragma once

#include "Base/Common/Platform/ICommandRunner.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace Korvel::Delvar {

/// Carries out one package once its file is in the execution folder and gives back the package
/// information with its final status and message. Made for one run and dropped afterwards.
class PerformerBase {
public:
    /// The longest a run may take before its process group is killed.
    static constexpr std::chrono::milliseconds TIME_OUT_EXECUTION{std::chrono::hours(2)};
    /// The code of a run that reached its time limit.
    static constexpr int TIMEOUT_CODE = 258;

    PerformerBase() = default;
    virtual ~PerformerBase() = default;
    PerformerBase(const PerformerBase&) = delete;
    PerformerBase& operator=(const PerformerBase&) = delete;

    /// Performs, then returns the package information.
    virtual PackageInfo operator()();
    /// Whether the machine must restart after the run; false unless a performer says otherwise.
    virtual bool MustReboot() const { return false; }
    /// The working copy of the package information.
    virtual PackageInfo GetPackageInfo() = 0;
    /// Sets the file's permission bits to 0700 (the copy stays the service's own); true when the
    /// system reports no error.
    virtual bool SetFilePermissions(const std::filesystem::path& path) const;
    /// 258 (logged) for a run that reached its time limit, else the run's exit status (logged).
    virtual int CheckExecutorTimeout(const Korvel::Common::Platform::CommandResult& result) const;
    /// The run.
    virtual void Perform() = 0;

protected:
    /// Runs `work`; an exception becomes status 7 with its text, " executing " and the package's
    /// name (logged), so that nothing leaves a run.
    static void PerformGuarded(PackageInfo& package, const std::function<void()>& work);
};

}  // namespace Korvel::Delvar
