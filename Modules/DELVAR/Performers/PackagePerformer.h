#pragma once

#include "Base/Common/Platform/ICommandRunner.h"
#include "Modules/DELVAR/Entities/CredentialInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/OutputFileManager.h"
#include "Modules/DELVAR/Performers/PerformerBase.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Delvar {

/// Runs an ordinary package by the extension of its file (installer packages, disk images and
/// shell scripts on this platform) as the service's user or once as each credential user, and
/// gives it its final status and message. Every run is a program with its argument words: no
/// shell ever reads the server's text.
class PackagePerformer : public PerformerBase {
public:
    /// Where the package's output goes.
    enum OutputType { NO_OUTPUT = 0, NAMED_FILE = 1, STANDARD_OUTPUT = 2 };

    /// The name of the file that takes a run's standard output and error for the output "stdout".
    static constexpr const char* EXECUTION_LOG = "execution.log";

    /// One command: the program with its arguments, and the text the log shows.
    struct Command {
        PackageInfo::Type type = PackageInfo::UNKNOWN;
        Korvel::Common::Platform::CommandLine line;
        /// Each word single-quoted.
        std::string text;
    };

    /// Copies the package and the usable credentials; `timeout` bounds every run.
    PackagePerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials,
                     std::chrono::milliseconds timeout = TIME_OUT_EXECUTION);
    ~PackagePerformer() override;

    PackageInfo GetPackageInfo() override { return _packageInfo; }
    void Perform() override;

    /// The argument words of a command text: blanks split, quotes group, backslashes escape,
    /// nothing is expanded; an open quote runs to the end.
    static std::vector<std::string> Words(const std::string& text);
    /// The text as one single-quoted shell word.
    static std::string Quote(const std::string& text);

    static Korvel::Common::Platform::CommandLine BuildMsiCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildMsuCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildExeCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildBatCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildPs1Command(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildShCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildDebCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildRpmCommand(const std::string& path, const std::string& arguments);
    static Korvel::Common::Platform::CommandLine BuildPkgCommand(const std::string& path, const std::string& arguments);
    /// The attach step of a disk image (mounted at a folder made for the run); the copies and the
    /// detach follow in RunDiskImage.
    static Korvel::Common::Platform::CommandLine BuildDmgCommand(const std::string& path, const std::string& name);

    /// Not called: a command that lets sh run the package with its arguments.
    Korvel::Common::Platform::CommandLine BuildDefaultPlatformCommand() const;
    /// Not called: logs "Not implemented in this OS".
    void InitializeExecutor() const;
    /// Not called: a message for a failed run that left none.
    void PackageInfoErrorCompletion(int code);

private:
    /// A patch run uses this performer's runner.
    friend class PatchPerformer;

    std::optional<Command> BuildCommand();
    PackageInfo::Type ResolvePackageType() const;
    OutputType ResolveOutputType();
    void CheckOutputFile(const std::string& path);
    void AddOutputToCommand(Command& command) const;
    std::string GetFormattedPath() const;
    int CreateExecutor(const Command& command);
    int CallExecutorWithoutCredentials(const Command& command, const std::filesystem::path& folder);
    int CallExecutorWithCredentials(const Command& command, const std::filesystem::path& folder);
    void AnalizeResultsAndGenerateResponse(int code);

    /// One run of the command, as `user` when given.
    Korvel::Common::Platform::CommandResult RunOnce(const Command& command, const std::filesystem::path& folder,
                                                    const std::optional<Korvel::Common::Platform::UserEntry>& user);
    /// Attach, one copy per application at the image's top level, detach whenever the attach
    /// succeeded; the result of the first failing step, else the detach's.
    Korvel::Common::Platform::CommandResult RunDiskImage(
        const Command& attach, const std::filesystem::path& folder,
        const std::optional<Korvel::Common::Platform::UserEntry>& user);
    /// The run's code from its result, each kind of ending logged.
    static int DecodeStatus(const Korvel::Common::Platform::CommandResult& result);

    PackageInfo _packageInfo;
    std::vector<CredentialInfo> _credentials;
    std::chrono::milliseconds _timeout;
    std::unique_ptr<OutputFileManager> _outputFile;
    OutputType _outputType = NO_OUTPUT;
};

}  // namespace Korvel::Delvar
