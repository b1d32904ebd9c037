#pragma once

namespace Korvel::Helvio {

/// Writes the trace of entering a state of the consent machine (the machine's own unit is built in
/// an older language standard and does not include the logger).
void LogStateEntry(const char* state);

}  // namespace Korvel::Helvio
