#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Korvel::Common::Platform {

/// A variable of the process environment; empty when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

/// True in builds with test hooks while KORVEL_TESTING is set; always false in product builds.
bool Testing();

/// The calling user's home folder: HOME when it is set and not empty, else the user database's
/// entry of the effective user; an empty path when neither gives one. The folder comes through the
/// file-system root: a home inside a prefixed root is kept, one outside it is placed below the root
/// like every other system path. While testing, an unprefixed root and a home outside the test
/// root both throw std::logic_error, so no test reaches a real home.
std::filesystem::path HomeFolder();

}  // namespace Korvel::Common::Platform
