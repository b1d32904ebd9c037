#pragma once

#include <string>

namespace Korvel::Common {

/// The command-line access a first-inventory collector receives and owns.
class ICommandLineWrapper {
public:
    virtual ~ICommandLineWrapper() = default;
    /// Runs a fixed shell command line (never one that carries an outside value) and gives its whole
    /// standard output with one trailing line feed removed; "" when it printed nothing.
    virtual std::string RunCommand(const std::string& command) = 0;
};

}  // namespace Korvel::Common
