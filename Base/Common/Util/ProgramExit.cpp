#include "Base/Common/Util/ProgramExit.h"

#include "Base/Common/Util/Logger.h"

void Finally(const std::string& text) {
    KLOG_INF(text + ". Last message.\n" + std::string(150, '-'));
    DeleteLogger();
}

void DeleteLogger() { Korvel::Common::Logger::DeleteInstance(); }
