#pragma once

/// Sends SIGTERM to every other running agent process (found with "pgrep Korvel.Agent"); does not wait.
void CloseOtherAgentProcess();
/// Ends the process through exit(status): exit handlers and static destructors run.
[[noreturn]] void ExitCurrentProcess(int status);
