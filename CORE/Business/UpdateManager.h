#pragma once

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/InstallStatus.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"

#include <wx/datetime.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Korvel::CORE {

/// One self-update attempt, as the update action drives it.
class IUpdateManager {
public:
    virtual ~IUpdateManager() = default;
    /// Asks the agent-update server; runs its installer when it offers a newer agent.
    virtual Common::InstallStatus UpdateAgentByRenova() = 0;
    /// Asks the communication node; runs its installer when it offers a newer agent.
    virtual Common::InstallStatus UpdateAgentByDexmon() = 0;
    /// Whether the attempt refused an installer that failed its checks (digest, size, folder).
    virtual bool VerificationFailed() const = 0;
};

/// Decides whether a newer agent is on the server, obtains its installer (reusing a checked copy
/// already downloaded) and runs it. The installer runs only from a folder only the service's user
/// can change, and only when it matches the digest the server's record gives (size as well where
/// the server gave a length).
class UpdateManager : public IUpdateManager {
public:
    /// Four numbers compared from the first to the last; text form "[a.b.c.d]".
    struct VersionType {
        std::array<std::uint32_t, 4> parts{};
        bool operator>(const VersionType& other) const { return parts > other.parts; }
        bool operator==(const VersionType& other) const = default;
        std::string ToString() const;
    };

    /// The version of this agent.
    static constexpr VersionType LOCAL_VERSION{{9, 25, 2, 2}};
    /// Bound on one installer run.
    static constexpr std::chrono::minutes DEFAULT_RUN_LIMIT{60};

    UpdateManager(std::weak_ptr<Common::ICommunicationSystem> communicationSystem, std::uint32_t profileId,
                  std::string serverAddress, std::chrono::milliseconds runLimit = DEFAULT_RUN_LIMIT);
    ~UpdateManager() override;

    Common::InstallStatus UpdateAgentByRenova() override;
    Common::InstallStatus UpdateAgentByDexmon() override;
    bool VerificationFailed() const override { return _verificationFailed; }

    /// The version a server's text names: parts split at "."; a part of digits only is its number,
    /// any other part 0; missing places 0. None when the text has more than four parts or a part
    /// too long for 32 bits.
    static std::optional<VersionType> ParseVersion(const std::string& text);
    /// The arguments "sh" gets: installer path, "--", the server address cut before
    /// "/CommunicationNode", the profile id.
    std::vector<std::string> InstallerArguments() const;
    /// Whether a file name without its last extension ends in the four parts of the version.
    static bool IsExpectedInstallerVersion(const std::filesystem::path& file, const VersionType& version);
    /// The folder name of an installer the server names by version text: the text itself when it
    /// is digits and dots in at most four parts, else the four parsed numbers joined by ".".
    static std::string VersionFolderName(const std::string& versionText, const VersionType& version);

private:
    bool ValidateUpdateNeeded(bool byUpdateServer);
    bool DownloadAgentInstallerByRenova();
    Common::RemoteFileStatus DownloadAgentInstaller();
    void ProcessNewerVersionOnServer(std::int64_t id);
    /// Creates the installer's folder (and the folders above it that the agent owns) private to
    /// the service's user; false when one of them is not private.
    bool PreparePrivateFolder(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> TryReuseCachedInstaller(const std::filesystem::path& folder,
                                                                 const VersionType& version,
                                                                 std::optional<std::uint64_t> expectedSize,
                                                                 std::optional<std::int64_t> expectedDate);
    static std::optional<std::filesystem::path> FindExistingInstaller(const std::filesystem::path& folder);
    /// Whether the file may run: private folder, regular file, and the digest and size of the
    /// server's record. A refused download is deleted and counts as a failed verification; a
    /// refused cached copy is only answered false.
    bool VerifyInstaller(const std::filesystem::path& file, std::optional<std::uint64_t> expectedSize, bool cached);
    void RunUpdate();
    std::filesystem::path InstallerRoot() const;
    std::shared_ptr<Common::ICommunicationSystem> Communication() const;

    std::weak_ptr<Common::ICommunicationSystem> _communicationSystem;
    std::uint32_t _profileId;
    std::string _serverAddress;
    std::chrono::milliseconds _runLimit;
    std::optional<std::pair<std::uint64_t, VersionType>> _remoteVersion;
    VersionType _localVersion{};
    std::string _installerPath;
    Common::InstallStatus _status = Common::INSTALL_FILE_STATUS_UNUSABLE;
    /// The last version answer of either way (id -1 until one came).
    Common::AgentInstallerInfo _installerInfo;
    bool _verificationFailed = false;
};

}  // namespace Korvel::CORE
