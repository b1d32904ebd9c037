#pragma once

#include "Base/Common/Entities/IPCMessage.h"
#include "CORE/Actions/CoreActionsBase.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace Korvel::CORE {

/// The tray-icon status (32028): forwards the description archive to every user session, and
/// tells every session to hide the icon when the group goes away.
class ServiceTrayIconActions : public CoreActionsBase {
public:
    static constexpr unsigned int TRAY_ICON_STATUS = 32028;
    static constexpr const char* PARAMETER_MESSAGE = "message";
    /// Longest text handed to the IPC side.
    static constexpr std::size_t MAX_MESSAGE_LENGTH = 65280;
    /// Time the user processes get to hide the icon before the service goes on stopping.
    static constexpr std::chrono::seconds WAIT_IPC_HIDE_TRAYICON{1};

    ServiceTrayIconActions(std::weak_ptr<Common::ModuleDependencies> dependencies, ActionMap& map,
                           std::weak_ptr<ICoreCommunicationSystem> communicationSystem, const ActionMapper& mapper,
                           std::weak_ptr<IConfigurationManager> configurationManager);
    /// Sends the hide description to every session and waits WAIT_IPC_HIDE_TRAYICON.
    ~ServiceTrayIconActions() override;

    Common::ActionResponse OnUpdateTrayIconStatus(Common::ActionParameters& parameters);
    /// The message for the sessions, or none when the text is missing or too long.
    std::optional<Common::IPCMessage> BuildTrayMessageRequest(Common::ActionParameters& parameters) const;
    void OnStopTrayIcon();

private:
    std::weak_ptr<ICoreCommunicationSystem> _serviceCommunication;
};

}  // namespace Korvel::CORE
