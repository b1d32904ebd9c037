#include "Base/Common/Mac/DiskSpaceValidation.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Common {

bool DiskSpaceValidation::ValidateFreeSpace(unsigned long long bytes) const { return ValidateFreeSpace(bytes, "."); }

bool DiskSpaceValidation::ValidateFreeSpace(unsigned long long bytes, const std::filesystem::path& folder) const {
    const auto space = Platform::HostFacts().DiskSpaceOf(folder);
    if (!space) {
        KLOG_ERR("statfs failed");
        return false;
    }
    KLOG_INF(boost::format("Free: %1% << Total: %2% ") % space->available % space->total);
    return bytes < space->available;
}

}  // namespace Korvel::Common
