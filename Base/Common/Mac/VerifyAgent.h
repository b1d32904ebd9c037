#pragma once

namespace Korvel::Common {

/// Whether the remote-control workstation application is installed.
class VerifyAgent {
public:
    static constexpr const char* WORKSTATION_APPLICATION_PATH = "//Applications//Kontrel Workstation.app";

    bool Verify() const;
};

}  // namespace Korvel::Common
