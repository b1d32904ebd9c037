#pragma once

namespace Korvel::Common::Platform {

/// Whether the machine booted through EFI: the firmware publishes an EFI system table (under the
/// file-system root, so a test root decides it).
bool FirmwareIsEfi();

}  // namespace Korvel::Common::Platform
