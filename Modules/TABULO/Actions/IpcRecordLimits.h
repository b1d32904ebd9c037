#pragma once

#include <cstddef>

namespace Korvel::Tabulo {

/// Longest value text of one IPC record between the service and a user process (the fixed-size
/// record of the IPC queues); a longer text is never cut to fit, the module refuses to send it.
inline constexpr std::size_t IPC_VALUE_LIMIT = 65279;

}  // namespace Korvel::Tabulo
