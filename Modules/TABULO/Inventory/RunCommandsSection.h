#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/RunCommandInfo.h"

#include <list>

namespace Korvel::Tabulo {

/// The start-up commands: none are collected on this platform.
class RunCommandsSection : public Korvel::Common::ISection<std::list<RunCommandInfo>> {
public:
    /// Logs a warning and leaves the list unchanged.
    void GetInfo(std::list<RunCommandInfo>& commands) override;
};

}  // namespace Korvel::Tabulo
