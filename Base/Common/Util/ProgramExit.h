#pragma once

#include <string>

/// Writes the last message ("<text>. Last message." and a rule) and destroys the logger.
void Finally(const std::string& text);

/// Ends the logger's life: the next write creates a new instance.
void DeleteLogger();
