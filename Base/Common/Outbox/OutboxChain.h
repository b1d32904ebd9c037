#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>

/// Moves a finished (zipped, encrypted) document into the out folder as
/// "<name>-<unix time>[-incremental]<extension>", keeping a diagnosis copy of inventory documents.
/// Never replaces a file already there: on a collision the next free second is used.
bool MoveToOutbox(std::filesystem::path&& file, std::optional<bool> incremental = std::nullopt);
/// MoveToOutbox giving the path the file arrived at in the out folder; nothing when it did not arrive.
std::optional<std::filesystem::path> MoveIntoOutbox(std::filesystem::path&& file,
                                                    std::optional<bool> incremental = std::nullopt);

/// Writes a new zip archive holding the source as its one deflated entry (named after the file,
/// no file time, no extras, no ZIP64), readable by its owner only: it holds the document in the
/// clear. An old archive is removed first; false when it cannot be.
bool CompressFile(const std::filesystem::path& source, const std::filesystem::path& archive);

/// Copies a file, replacing the target; false (and an error line) on failure.
bool CopyFileToDestination(const std::filesystem::path& source, const std::filesystem::path& target);

/// Writes the tree as an XML document at `target` and runs the whole chain on it, so that the
/// target ends up holding the encrypted zip of the document.
bool WriteInventoryFile(std::string&& target, boost::property_tree::ptree& tree);
