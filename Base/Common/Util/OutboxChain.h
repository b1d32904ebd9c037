#pragma once

#include <filesystem>
#include <optional>

/// Moves a finished (zipped, encrypted) document into the out folder as
/// "<name>-<unix time>[-incremental]<extension>", keeping a diagnosis copy of inventory documents.
/// Never replaces a file already there: on a collision the next free second is used.
bool MoveToOutbox(std::filesystem::path&& file, std::optional<bool> incremental = std::nullopt);

/// Copies a file, replacing the target; false (and an error line) on failure.
bool CopyFileToDestination(const std::filesystem::path& source, const std::filesystem::path& target);
