#pragma once

#include <memory>
#include <string>

namespace Korvel::Common {

/// Result object of a management query (none exist on this platform).
struct WbemEnumObject {};

/// Command execution and environment variables, as the identification subsystem receives them.
class ISystemWrapper {
public:
    /// Owners (the operating-system collector) delete through this interface.
    virtual ~ISystemWrapper() = default;
    /// Output of a fixed shell command line.
    virtual std::string RunCommand(const std::string& command) = 0;
    /// Value of an environment variable; empty when unset.
    virtual std::string GetEnvironmentVar(const std::string& name) = 0;
    /// Result of a management query; null on this platform.
    virtual std::unique_ptr<WbemEnumObject> RunWmiQuery(const std::wstring& query) = 0;
};

}  // namespace Korvel::Common
