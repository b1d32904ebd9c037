#include "Base/Common/Util/ProgramExit.h"

#include "Base/Common/Util/Logger.h"

void Finally(const std::string& text) {
    using Korvel::Common::Logger;
    Logger::WriteLast(Logger::INF, text + ". Last message.\n" + std::string(150, '-'), __FILE__, __LINE__, __func__);
    DeleteLogger();
}

void DeleteLogger() { Korvel::Common::Logger::Retire(); }
