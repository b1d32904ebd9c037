#pragma once

#include <filesystem>

/// Writes the agent cipher text of the whole source file to the target (an existing target is
/// removed first). False, with no target left behind, when the source is missing, the key
/// material is not available, the target stays in the way or a cipher step fails.
bool AgentEncryptFile(const std::filesystem::path& source, const std::filesystem::path& target);
