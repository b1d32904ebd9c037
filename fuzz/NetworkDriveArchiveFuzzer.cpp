// Mapped-drive records that user processes send to the service as text archives.
#include "Base/Common/Util/TextArchive.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto drive = Korvel::Common::Deserialize<Korvel::Tabulo::NetworkDriveInfo>(text);
        // What was read must come back the same through a second archive.
        const auto again =
            Korvel::Common::Deserialize<Korvel::Tabulo::NetworkDriveInfo>(Korvel::Common::Serialize(drive));
        if (again.id != drive.id || !(again == drive)) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
