#pragma once

#include <string>

/// Writes the last message ("<text>. Last message." and a rule), closes the log (later lines of any
/// thread are dropped) and retires the logger.
void Finally(const std::string& text);

/// Takes the logger out of use; it stays allocated to the end of the process, so a thread still
/// writing through it never meets freed memory. The next write creates a new instance.
void DeleteLogger();
