#include "Base/Common/Security/TrustedCodeLocation.h"

#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Common {

namespace fs = std::filesystem;

bool IsTrustedCodeLocation(const fs::path& path, bool folder) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    const bool rightKind = !error && (folder ? fs::is_directory(status) : fs::is_regular_file(status));
    if (!rightKind) {
        KLOG_ERR(boost::format("Refusing to load code from %1%: not a %2%") % path.string() %
                 (folder ? "folder" : "regular file"));
        return false;
    }
    const auto permissions = status.permissions();
    if ((permissions & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none) {
        KLOG_ERR(boost::format("Refusing to load code from %1%: writable by group or others") % path.string());
        return false;
    }
    const auto owner = Platform::FileOwnerId(path, error);
    const auto effective = Platform::UserDirectory().EffectiveUserId();
    if (!owner || (*owner != 0 && *owner != effective)) {
        KLOG_ERR(boost::format("Refusing to load code from %1%: owned by neither root nor this user") % path.string());
        return false;
    }
    return true;
}

}  // namespace Korvel::Common
