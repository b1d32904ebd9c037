#pragma once

namespace Korvel::Common::Platform {

/// The process-wide settings every program of the project makes first thing in its main, before
/// any thread starts: SIGPIPE is ignored, so that a write into a pipe or socket whose reader has
/// gone fails with EPIPE instead of ending the whole process (children get the default back).
void PrepareProgram();

}  // namespace Korvel::Common::Platform
