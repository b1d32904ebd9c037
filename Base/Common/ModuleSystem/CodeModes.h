#pragma once

namespace Korvel::Common {

/// The kind of core process.
enum CodeModes {
    SERVICE_MODE = 0,
    USER_MODE = 1,
};

}  // namespace Korvel::Common
