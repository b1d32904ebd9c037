#pragma once

#include <string>

namespace Korvel::Probe {

/// Serves a "dmidecode --dump-bin" file (2.x entry point at 0, table at the entry point's address)
/// as this machine's "AppleSMBIOS" registry service, with no physical-memory device; false (with a
/// message) for a file that is not a 2.x dump. Shared by the probes that read a table.
bool ServeDump(const std::string& file);

}  // namespace Korvel::Probe
