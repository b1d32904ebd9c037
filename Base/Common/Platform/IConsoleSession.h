#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common::Platform {

/// The user who owns the graphical console.
struct ConsoleUser {
    std::string name;
    std::uint32_t uid = 0;
};

/// Who is logged in at the console ("loginwindow" while the login screen shows).
class IConsoleSession {
public:
    virtual ~IConsoleSession() = default;
    /// The console user; empty when nobody is logged in at the console.
    virtual std::optional<ConsoleUser> CurrentConsoleUser() const = 0;
};

}  // namespace Korvel::Common::Platform
