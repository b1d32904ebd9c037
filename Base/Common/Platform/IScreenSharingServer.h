#pragma once

#include <string>

namespace Korvel::Common::Platform {

/// The system's screen-sharing (VNC) server, driven through its kickstart tool and `defaults`.
class IScreenSharingServer {
public:
    virtual ~IScreenSharingServer() = default;
    /// Activates the server and makes it start on the console; false when a tool could not run.
    virtual bool Activate() = 0;
    /// Sets the server's legacy VNC password (given to the tool as one argument, never through a
    /// shell); true when the tool exited with status 0.
    virtual bool SetPassword(const std::string& password) = 0;
    /// Restarts the server's agent on the console; true when the tool exited with status 0.
    virtual bool Restart() = 0;
};

}  // namespace Korvel::Common::Platform
