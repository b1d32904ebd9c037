#pragma once

#include "Base/Common/Util/Logger.h"

/// Keeps the fuzzers' log lines out of any real log file: level 1 only, no file set.
inline void QuietLogging() {
    static const bool done = [] {
        Korvel::Common::Logger::GetInstance()->SetLogLevel(std::string("1"));
        return true;
    }();
    (void)done;
}
