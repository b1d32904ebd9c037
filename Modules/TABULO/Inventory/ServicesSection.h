#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/ServiceInfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace Korvel::Tabulo {

/// Lists the launchd daemons of the system and local daemon folders: one record per property list
/// with a label, its start-up mode from the list and its run state from the running executables.
class ServicesSection : public Korvel::Common::ISection<std::list<ServiceInfo>> {
public:
    /// Appends one record per daemon property list found; records already in the list stay.
    void GetInfo(std::list<ServiceInfo>& services) override;
    /// Reads one daemon property list and appends its record when it has a label; an unreadable
    /// file or a value of an unexpected kind reads as absent.
    void ParsePList(std::list<ServiceInfo>& services, const std::string& file);

private:
    /// The running executables by path (a later process of the same path replaces the id).
    std::map<std::string, std::int32_t> _runningExecutables;
};

}  // namespace Korvel::Tabulo
