#pragma once

#include <filesystem>
#include <string>

namespace Korvel::CORE {

/// Registers the dialogs' fonts from "resources/fonts/" beside the executable, in order, stopping
/// at the first failure; true only when all four loaded.
bool LoadCustomFonts();
/// Registers `folder`/`file` as a private font of the toolkit; false (logged) when it is missing,
/// not a regular file, or refused.
bool LoadFont(const std::filesystem::path& folder, const std::string& file);

}  // namespace Korvel::CORE
