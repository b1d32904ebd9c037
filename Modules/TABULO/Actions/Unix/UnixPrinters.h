#pragma once

#include <string>

namespace Korvel::Tabulo {

/// Removes a printer queue through the printing system's tools: the queue list from a fixed lpstat
/// pipeline, the removal with lpadmin and the name as its own argument (never through a shell).
class UnixPrinters {
public:
    /// True when the printer was listed and is gone after the removal.
    bool RemovePrinter(const std::string& name);
    /// True when a line of the list (one name per line, a trailing ":" dropped) is the name exactly.
    static bool CheckPrinter(const std::string& list, const std::string& name);
};

}  // namespace Korvel::Tabulo
