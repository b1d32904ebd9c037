#pragma once

#include "Base/Common/DataAccess/AgentData.h"

#include <memory>
#include <string>

namespace Korvel::CORE {

/// The identification system's rows of "SYSTEM_INFORMATION": the hardware hash and the SMBIOS dump.
/// Creating it creates the table when it is missing.
class IdentificationSystemDataAccess {
public:
    static constexpr const char* TABLE = "SYSTEM_INFORMATION";
    static constexpr const char* HW_HASH = "HwHash";
    static constexpr const char* SMBIOS_DUMP = "SmBiosDump";

    /// Throws std::bad_weak_ptr when the database is gone.
    explicit IdentificationSystemDataAccess(std::weak_ptr<Common::IDataBase> database);

    /// True when the value was stored.
    bool SetHwHash(const std::string& hash);
    bool SetSmBiosDump(const std::string& dump);
    /// The stored text; null when the name has no row.
    std::unique_ptr<std::string> GetHwHash();
    std::unique_ptr<std::string> GetSmBiosDump();

private:
    Common::AgentData _data;
};

}  // namespace Korvel::CORE
