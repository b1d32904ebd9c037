#pragma once

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <thread>

namespace Korvel::Testing {

/// The programs' start order, for the probes: logger, main thread name, folders, then log file and
/// level. While testing, an unprefixed system path ends the probe here with status 1.
inline void StartProbeLogging() {
    using Korvel::Common::Logger;
    Logger* logger = Logger::GetInstance();
    logger->RegisterThreadName(std::this_thread::get_id(), "MAIN");
    Korvel::Common::Paths(Korvel::Common::Paths::Base).CreateFolderStructure();
    logger->SetLogNameAndLevel();
}

}  // namespace Korvel::Testing
