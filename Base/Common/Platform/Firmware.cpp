#include "Base/Common/Platform/Firmware.h"

#include "Base/Common/Platform/Platform.h"

#include <filesystem>
#include <system_error>

namespace Korvel::Common::Platform {

bool FirmwareIsEfi() {
    // Current kernels publish the table under sysfs, older ones under procfs.
    for (const char* table : {"/sys/firmware/efi/systab", "/proc/efi/systab"}) {
        std::error_code error;
        if (std::filesystem::exists(SystemPath(table), error)) return true;
    }
    return false;
}

}  // namespace Korvel::Common::Platform
