#pragma once

namespace Korvel::Helvio {

// The consent machine's own unit is built in an older language standard and does not include the
// logger: it logs through these.

/// The trace of entering Start, ProcAuth or WaitForUserResponse: "!" at level 7.
void LogStateEntry();
/// A callback of the state, or the machine itself, failed with that text: level 2.
void LogStateFailure(const char* state, const char* what);

}  // namespace Korvel::Helvio
