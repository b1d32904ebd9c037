#pragma once

#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/PerformerBase.h"

#include <string>
#include <vector>

namespace Korvel::Delvar {

/// An update of an update project installed by the system's own update service: not on this
/// platform. The run changes nothing, so the package keeps the status it had.
class PatchLitePerformer : public PerformerBase {
public:
    /// Put in the log by every operation.
    static constexpr const char* NOT_PORTED = "PATCH LITE PERFORMER IS NOT PORTED TO THIS PLATFORM...";

    PatchLitePerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials);

    PackageInfo GetPackageInfo() override;
    bool MustReboot() const override;
    void Perform() override;
    /// Not called.
    void PerformUnsafe();

private:
    PackageInfo _packageInfo;
    std::vector<CredentialInfo> _credentials;
    std::wstring _text;
    bool _mustReboot = false;
};

}  // namespace Korvel::Delvar
