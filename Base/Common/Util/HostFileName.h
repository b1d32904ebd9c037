#pragma once

#include <string>

namespace Korvel::Common {

/// The computer name as a part of a file name: "/" and NUL become "_", so the file stays inside
/// its folder, and an empty name becomes "unknown". UTF-8 bytes are kept as they are.
std::string HostFileName(std::string host);

}  // namespace Korvel::Common
