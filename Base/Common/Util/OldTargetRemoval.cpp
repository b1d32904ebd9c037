#include "Base/Common/Util/OldTargetRemoval.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

namespace Korvel::Common {

bool RemoveOldTarget(const std::filesystem::path& target, const std::string& what) {
    std::error_code error;
    for (int attempt = 0; attempt < MAX_DELETE_TRIES; ++attempt) {
        if (!std::filesystem::exists(target, error) && !std::filesystem::is_symlink(target, error)) return true;
        KLOG_WRN(what + target.string() + ": " + error.message());
        std::filesystem::remove(target, error);
        if (!error) continue;
        Platform::Sleeper().SleepFor(std::chrono::seconds(1));
    }
    if (!std::filesystem::exists(target, error)) return true;
    KLOG_ERR("Unable to delete " + target.string() + " after " + std::to_string(MAX_DELETE_TRIES) + " tries");
    return false;
}

}  // namespace Korvel::Common
