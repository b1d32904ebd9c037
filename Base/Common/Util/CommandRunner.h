#pragma once

#include <string>

namespace Korvel::Common {

/// Runs fixed shell command lines (never ones that carry outside values) and gives their output.
class CommandRunner {
public:
    /// Runs `command` through the system shell; its standard output with one trailing line feed
    /// removed; empty when the shell could not start it. Standard error is not captured.
    static std::string ExecCommand(const std::string& command);
};

}  // namespace Korvel::Common
