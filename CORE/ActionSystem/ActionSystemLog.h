#pragma once

#include "Base/Common/Util/Logger.h"

namespace Korvel::CORE {

/// True when a line of `level` would be written; lets hot paths skip building the message.
inline bool LogEnabled(Common::Logger::Level level) {
    return static_cast<int>(level) <= Common::Logger::GetInstance()->GetLogLevel();
}

}  // namespace Korvel::CORE
