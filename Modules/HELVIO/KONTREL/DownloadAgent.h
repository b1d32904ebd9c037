#pragma once

#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Modules/HELVIO/KONTREL/KontrelInstallerVersionInfo.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Helvio {

/// A downloaded workstation-agent installer and the digest the server published for it, if any.
struct DownloadedInstaller {
    std::filesystem::path path;
    std::optional<std::string> sha256;
};

/// Finds out the current installer version and downloads it (or reuses a verified copy).
class DownloadAgent {
public:
    static constexpr const char* KONTREL_VERSION_SUFFIX = "/version";
    static constexpr const char* KONTREL_VERSION_TENANT_HEADER = "X-KORVEL-TENANT-ALIAS";
    static constexpr const char* KONTREL_VERSION_AGENT_VERSION_HEADER = "X_KORVEL_AGENT_VERSION";

    /// The installer's local path; none when nothing usable could be had.
    std::optional<DownloadedInstaller> Download(
        const std::shared_ptr<Korvel::Common::ICommunicationSystem>& communication,
        const std::string& tenantAlias) const;
    /// The published version record; none when it cannot be had.
    std::optional<KontrelInstallerVersionInfo> GetKontrelInstallerVersionInfo(const std::string& tenantAlias) const;
    /// The agent's temp folder, "Downloads", "AgentKontrel".
    static std::filesystem::path DownloadFolder();
};

}  // namespace Korvel::Helvio
