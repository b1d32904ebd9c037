#include "CORE/IdentificationSystem/Private/DataAccess/IdentificationSystemDataAccess.h"

namespace Korvel::CORE {

IdentificationSystemDataAccess::IdentificationSystemDataAccess(std::weak_ptr<Common::IDataBase> database)
    : _data(std::move(database), TABLE) {}

bool IdentificationSystemDataAccess::SetHwHash(const std::string& hash) { return _data.SetString(HW_HASH, hash); }

bool IdentificationSystemDataAccess::SetSmBiosDump(const std::string& dump) {
    return _data.SetString(SMBIOS_DUMP, dump);
}

std::unique_ptr<std::string> IdentificationSystemDataAccess::GetHwHash() { return _data.GetString(HW_HASH); }

std::unique_ptr<std::string> IdentificationSystemDataAccess::GetSmBiosDump() { return _data.GetString(SMBIOS_DUMP); }

}  // namespace Korvel::CORE
