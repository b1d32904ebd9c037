#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Korvel::Tabulo::V2 {

/// The kinds of file-harvest setting.
enum class ConfigScan : std::int32_t {
    ExcludePath = 0,       ///< full folder paths that are not entered
    IncludePath = 1,       ///< the root folders of the walk
    ExcludeFile = 2,       ///< bare file names (with extension) that are not recorded
    IncludeExtension = 3,  ///< extensions with their leading "." that a recorded file must have
};

/// The harvest settings: one ordered set of texts per kind.
using ConfigScanMap = std::map<ConfigScan, std::set<std::string>>;

}  // namespace Korvel::Tabulo::V2
