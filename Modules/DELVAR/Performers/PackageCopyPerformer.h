#pragma once

#include "Base/Common/Util/SessionInfo.h"
#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/PerformerBase.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace Korvel::Delvar {

/// Delivers a package by copying its file into the destination folder the server named. One
/// "%NAME%" token in the destination is resolved per logged-in user into a folder of that user.
/// Every outcome goes into the package's message. The copy replaces the target atomically and
/// never writes through a link at the target's name.
class PackageCopyPerformer : public PerformerBase {
public:
    /// The logged-in sessions by name.
    using SessionSource = std::function<std::map<std::string, Korvel::Common::SessionInfo>()>;

    /// Put before a message that reports a failure.
    static constexpr const char* EXECUTED_WITH_ERRORS_MSG = "\nExecuted with errors \n";
    /// Sleep between two looks for logged-in users.
    static constexpr std::chrono::seconds USERS_WAIT_STEP{60};
    /// How long a token waits for a logged-in user.
    static constexpr std::chrono::hours USERS_WAIT_LIMIT{1};
    /// How long the run that reads a user's environment may take.
    static constexpr std::chrono::seconds ENVIRONMENT_RUN_LIMIT{5};

    /// Copies the package; the credentials are not used. Without a session source the system's
    /// sessions are asked; where the system cannot list them, a token fails at once.
    PackageCopyPerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials,
                         SessionSource sessions = nullptr, std::chrono::milliseconds usersWaitLimit = USERS_WAIT_LIMIT);

    PackageInfo GetPackageInfo() override { return _packageInfo; }
    void Perform() override;

    /// The text, blanks trimmed, starts with two backslashes or "//".
    static bool IsSharedPath(const std::string& text);
    /// The command line that appends the variable's value in the user's environment to the file.
    static std::string BuildGetEnvCommand(const std::string& variable, const std::filesystem::path& file);

    /// Copies into every destination; the error of the last one.
    std::error_code ExecuteCopy();
    /// The destination folders of the text: the text itself without a token, one per user with one.
    std::set<std::filesystem::path> ConvertWildcardPath(const std::string& text, std::error_code& error);

    /// The final outcome.
    void AnalizeResultsAndGenerateResponse(const std::error_code& error);
    /// The outcome of one destination folder or target.
    void AnalizeResultsAndGenerateResponse(const std::error_code& error, const std::filesystem::path& path);
    /// The outcome of one user whose environment gave no folder.
    void AnalizeResultsAndGenerateResponse(const std::error_code& error, const Korvel::Common::SessionInfo& session);

private:
    /// The user's value of the variable, read through a private folder of that user; empty when
    /// the environment gave none (`error` then says why).
    std::string ReadUserVariable(const Korvel::Common::SessionInfo& session, const std::string& variable,
                                 std::error_code& error);
    void CopyInto(const std::filesystem::path& folder, std::error_code& error);

    PackageInfo _packageInfo;
    std::vector<CredentialInfo> _credentials;
    /// Whether the session source can see the sessions (an empty answer then means nobody).
    bool _sessionsListable;
    SessionSource _sessions;
    std::chrono::milliseconds _usersWaitLimit;
    /// Whether the final analysis still reports the last destination's outcome.
    bool _reportPending = true;
};

}  // namespace Korvel::Delvar
