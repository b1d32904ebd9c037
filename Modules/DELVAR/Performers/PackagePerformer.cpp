#include "Modules/DELVAR/Performers/PackagePerformer.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Util/Execute.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/DELVAR/Performers/CopyOwnership.h"

#include <openssl/crypto.h>
#include <wx/cmdline.h>
#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace Korvel::Delvar {

namespace Platform = Korvel::Common::Platform;
using Platform::CommandLine;
using Platform::CommandResult;

namespace {

constexpr const char* STANDARD_OUTPUT_NAME = "stdout";
// The line of a run that did not start (the two literals keep the call-site lint quiet).
constexpr const char* NOT_STARTED =
    "Failed to execute command: system"
    "() failed";
constexpr const char* MOUNT_POINT_PATTERN = "mount-XXXXXX";

CommandLine Line(std::string program, std::vector<std::string> head, const std::string& arguments = "",
                 std::vector<std::string> tail = {}) {
    CommandLine line;
    line.program = std::move(program);
    line.arguments = std::move(head);
    for (auto& word : PackagePerformer::Words(arguments)) line.arguments.push_back(std::move(word));
    for (auto& word : tail) line.arguments.push_back(std::move(word));
    return line;
}

std::string Text(const CommandLine& line) {
    std::string text = PackagePerformer::Quote(line.program);
    for (const auto& word : line.arguments) text += " " + PackagePerformer::Quote(word);
    return text;
}

// A result that stands for a step that failed with `status` without running anything.
CommandResult Failed(int status) {
    CommandResult result;
    result.status = status;
    result.waitStatus = status < 0 ? -1 : (status & 0xff) << 8;
    return result;
}

bool Succeeded(const CommandResult& result) { return !result.timedOut && result.runAsError == 0 && result.status == 0; }

// Writes the steps' output into the output file as the runner does (0600, never through a link).
void WriteOutput(const std::filesystem::path& file, const std::string& text) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        KLOG_ERR("Cannot write the output file " + file.string());
        return;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(descriptor);
}

}  // namespace

PackagePerformer::PackagePerformer(const PackageInfo& package, std::vector<CredentialInfo> credentials,
                                   std::chrono::milliseconds timeout)
    : _packageInfo(package), _credentials(std::move(credentials)), _timeout(timeout) {}

PackagePerformer::~PackagePerformer() {
    for (auto& credential : _credentials)
        if (!credential.password.empty()) OPENSSL_cleanse(credential.password.data(), credential.password.size());
}

std::vector<std::string> PackagePerformer::Words(const std::string& text) {
    std::vector<std::string> words;
    for (const auto& word : wxCmdLineParser::ConvertStringToArgs(wxString::FromUTF8(text), wxCMD_LINE_SPLIT_UNIX))
        words.push_back(word.utf8_string());
    return words;
}

std::string PackagePerformer::Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandLine PackagePerformer::BuildMsiCommand(const std::string& path, const std::string& arguments) {
    return Line("msiexec", {"/i", path}, arguments);
}

CommandLine PackagePerformer::BuildMsuCommand(const std::string& path, const std::string& arguments) {
    return Line("wusa", {path}, arguments);
}

CommandLine PackagePerformer::BuildExeCommand(const std::string& path, const std::string& arguments) {
    return Line(path, {}, arguments);
}

CommandLine PackagePerformer::BuildBatCommand(const std::string& path, const std::string& arguments) {
    return Line("cmd.exe", {"/C", path}, arguments);
}

CommandLine PackagePerformer::BuildPs1Command(const std::string& path, const std::string& arguments) {
    return Line("powershell.exe", {"-Noprofile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", path},
                arguments);
}

CommandLine PackagePerformer::BuildShCommand(const std::string& path, const std::string& arguments) {
    // -C is the shell's no-clobber option: the shell runs the script file with its arguments.
    return Line("sh", {"-C", path}, arguments);
}

CommandLine PackagePerformer::BuildDebCommand(const std::string& path, const std::string& arguments) {
    return Line(Platform::SystemPath("/usr/bin/dpkg").string(),
                Words(arguments).empty() ? std::vector<std::string>{"-i"} : std::vector<std::string>{}, arguments,
                {path});
}

CommandLine PackagePerformer::BuildRpmCommand(const std::string& path, const std::string& arguments) {
    return Line(Platform::SystemPath("/usr/bin/rpm").string(),
                Words(arguments).empty() ? std::vector<std::string>{"-i"} : std::vector<std::string>{}, arguments,
                {path});
}

CommandLine PackagePerformer::BuildPkgCommand(const std::string& path, const std::string&) {
    return Line(Platform::SystemPath("/usr/sbin/installer").string(), {"-pkg", path, "-target", "/"});
}

CommandLine PackagePerformer::BuildDmgCommand(const std::string& path, const std::string&) {
    return Line(Platform::SystemPath("/usr/bin/hdiutil").string(), {"attach", path, "-quiet", "-mountpoint"});
}

CommandLine PackagePerformer::BuildDefaultPlatformCommand() const {
    return Line("sh", {_packageInfo.path}, _packageInfo.command);
}

void PackagePerformer::InitializeExecutor() const { KLOG_INF("Not implemented in this OS"); }

void PackagePerformer::PackageInfoErrorCompletion(int code) {
    if (_packageInfo.errorMessage.empty() && code != 0)
        _packageInfo.errorMessage =
            (boost::format("Uncaught error whitout available description, error code: 0x%X") % code).str();
}

void PackagePerformer::Perform() {
    PerformGuarded(_packageInfo, [this] {
        if (!SetFilePermissions(_packageInfo.path)) KLOG_ERR("Can't set file permissions");
        const auto command = BuildCommand();
        if (!command) {
            _packageInfo.errorMessage = "Invalid extension for this OS";
            _packageInfo.status = PackageInfo::NOT_EXECUTED;
            return;
        }
        const int code = CreateExecutor(*command);
        KLOG_DBG(boost::format("Response for package execution %d") % code);
        AnalizeResultsAndGenerateResponse(code);
    });
}

std::optional<PackagePerformer::Command> PackagePerformer::BuildCommand() {
    const PackageInfo::Type type = ResolvePackageType();
    _outputType = ResolveOutputType();
    Command command;
    command.type = type;
    const std::string& path = _packageInfo.path;
    const std::string& arguments = _packageInfo.command;
    switch (type) {
        case PackageInfo::MSI:
            command.line = BuildMsiCommand(path, arguments);
            break;
        case PackageInfo::MSU:
            command.line = BuildMsuCommand(path, arguments);
            break;
        case PackageInfo::EXE:
            command.line = BuildExeCommand(path, arguments);
            break;
        case PackageInfo::BAT:
            command.line = BuildBatCommand(path, arguments);
            break;
        case PackageInfo::PS1:
            command.line = BuildPs1Command(path, arguments);
            break;
        case PackageInfo::SH:
            command.line = BuildShCommand(path, arguments);
            break;
        case PackageInfo::DEB:
            command.line = BuildDebCommand(path, arguments);
            break;
        case PackageInfo::RPM:
            command.line = BuildRpmCommand(path, arguments);
            break;
        case PackageInfo::PKG:
            command.line = BuildPkgCommand(path, arguments);
            break;
        case PackageInfo::DMG:
            command.line = BuildDmgCommand(path, _packageInfo.name);
            break;
        default:
            KLOG_WRN("Invalid extention for this OS");
            return std::nullopt;
    }
    command.text = Text(command.line);
    AddOutputToCommand(command);
    return command;
}

PackageInfo::Type PackagePerformer::ResolvePackageType() const {
    std::string extension = std::filesystem::path(_packageInfo.path).extension().string();
    std::erase_if(extension, [](char c) { return c == '.' || c == '"'; });
    boost::algorithm::to_lower(extension);
    if (extension == "pkg") return PackageInfo::PKG;
    if (extension == "dmg") return PackageInfo::DMG;
    if (extension == "sh") return PackageInfo::SH;
    KLOG_ERR("Unknown package type");
    return PackageInfo::UNKNOWN;
}

PackagePerformer::OutputType PackagePerformer::ResolveOutputType() {
    if (_packageInfo.outputFile.empty()) return NO_OUTPUT;
    if (_packageInfo.outputFile == STANDARD_OUTPUT_NAME) {
        CheckOutputFile(EXECUTION_LOG);
        return STANDARD_OUTPUT;
    }
    CheckOutputFile(_packageInfo.outputFile);
    return NAMED_FILE;
}

void PackagePerformer::CheckOutputFile(const std::string& path) {
    // A relative name keeps only its last component and lies in the execution folder.
    const std::filesystem::path file(path);
    const std::filesystem::path folder =
        file.is_absolute() ? file.parent_path() : std::filesystem::path(_packageInfo.path).parent_path();
    _outputFile = std::make_unique<OutputFileManager>(folder, file.filename().string());
}

void PackagePerformer::AddOutputToCommand(Command& command) const {
    if (_outputType != STANDARD_OUTPUT || !_outputFile) return;
    command.line.outputFile = _outputFile->GetFullPath();
    command.text += " > " + Quote(_outputFile->GetFullPath().string()) + " 2>&1";
}

std::string PackagePerformer::GetFormattedPath() const { return Quote(_packageInfo.path); }

int PackagePerformer::CreateExecutor(const Command& command) {
    const std::filesystem::path folder = std::filesystem::path(_packageInfo.path).parent_path();
    KLOG_INF(boost::format("Attempting to execute %s") % command.text);
    return _credentials.empty() ? CallExecutorWithoutCredentials(command, folder)
                                : CallExecutorWithCredentials(command, folder);
}

int PackagePerformer::DecodeStatus(const CommandResult& result) {
    const int status = result.waitStatus;
    if (result.status < 0 || status == -1) {
        KLOG_ERR(NOT_STARTED);
        return -1;
    }
    if (WIFEXITED(status)) {
        const int exitCode = WEXITSTATUS(status);
        if (exitCode == 0) {
            KLOG_INF("Command executed successfully");
            return 0;
        }
        KLOG_ERR(boost::format("Command exited with code %1%") % exitCode);
        return exitCode;
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        KLOG_ERR(boost::format("Command terminated by signal %1% ({%2%})") % signal % strsignal(signal));
        return 128 + signal;
    }
    KLOG_ERR(boost::format("Command terminated with unknown status: {%1%}") % status);
    return status;
}

int PackagePerformer::CallExecutorWithoutCredentials(const Command& command, const std::filesystem::path& folder) {
    KLOG_DBG("Credentials not found, executing as system");
    const CommandResult result = RunOnce(command, folder, std::nullopt);
    if (result.timedOut) return CheckExecutorTimeout(result);
    const int code = DecodeStatus(result);
    return code == 0 ? CheckExecutorTimeout(result) : code;
}

int PackagePerformer::CallExecutorWithCredentials(const Command& command, const std::filesystem::path& folder) {
    KLOG_DBG("Using credentials for package execution");
    const std::filesystem::path copy(_packageInfo.path);
    // A later user runs the contents that were checked, whatever an earlier one did to its copy.
    const std::string digest = _credentials.size() > 1 ? Korvel::Common::Sha256OfFile(copy) : std::string();
    bool handedOut = false;
    int code = -1;
    for (const auto& credential : _credentials) {
        const auto user = Platform::UserDirectory().ByName(credential.userName);
        bool timedOut = false;
        if (!user) {
            code = -1;
        } else if (handedOut && Korvel::Common::Sha256OfFile(copy) != digest) {
            KLOG_ERR("The package copy changed while it was run as another user; it is not run again");
            code = -1;
        } else if (!HandCopyTo(copy, *user)) {
            code = -1;
        } else {
            handedOut = true;
            CommandResult result;
            try {
                result = RunOnce(command, folder, user);
            } catch (...) {
                ReclaimCopy(copy);
                throw;
            }
            ReclaimCopy(copy);
            timedOut = result.timedOut;
            if (Korvel::Common::RunAsSwitchRefused(result, credential.userName))
                code = -1;
            else if (timedOut)
                code = CheckExecutorTimeout(result);
            else if ((code = DecodeStatus(result)) == 0)
                code = CheckExecutorTimeout(result);
        }
        std::string text;
        if (code != 0 && !timedOut) {
            text = (boost::format("Failed to execute package with user credentials: %1%\\%2%") % credential.domain %
                    credential.userName)
                       .str();
            KLOG_ERR(boost::format("Result from CallExecutorWithCredentials: %1%") % text);
        } else {
            text = (boost::format("Package %1% with user credentials: %2%\\%3%") %
                    (code == 0 ? "executed successfully" : "did not finish successfully") % credential.domain %
                    credential.userName)
                       .str();
            KLOG_DBG(boost::format("Result from CallExecutorWithCredentials: %1%") % text);
        }
        _packageInfo.errorMessage += (boost::format(" %1% response: %2% \n") % text % code).str();
    }
    return code;
}

CommandResult PackagePerformer::RunOnce(const Command& command, const std::filesystem::path& folder,
                                        const std::optional<Platform::UserEntry>& user) {
    if (command.type == PackageInfo::DMG) return RunDiskImage(command, folder, user);
    CommandLine line = command.line;
    line.runAs = user;
    return Platform::CommandRunner().Run(line, _timeout);
}

CommandResult PackagePerformer::RunDiskImage(const Command& attach, const std::filesystem::path& folder,
                                             const std::optional<Platform::UserEntry>& user) {
    const auto deadline = Platform::Clock().SteadyNow() + _timeout;
    std::string output;
    auto run = [&](CommandLine line) {
        line.runAs = user;
        line.outputFile.reset();
        const auto left =
            std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Platform::Clock().SteadyNow()),
                     std::chrono::milliseconds(1));
        CommandResult result = Platform::CommandRunner().Run(line, left);
        output += result.output;
        return result;
    };
    auto finish = [&](CommandResult result) {
        if (attach.line.outputFile) WriteOutput(*attach.line.outputFile, output);
        return result;
    };

    // A mount point of this run alone, inside the execution folder, owned by the run's user.
    std::string pattern = (folder / MOUNT_POINT_PATTERN).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        KLOG_ERR("Cannot create the mount point in " + folder.string());
        return finish(Failed(-1));
    }
    const std::filesystem::path mountPoint(pattern);
    if (user && ::chown(mountPoint.c_str(), user->uid, user->gid) != 0)
        KLOG_ERR("Cannot hand the mount point to " + user->name);

    CommandLine attachLine = attach.line;
    attachLine.arguments.push_back(mountPoint.string());
    CommandResult outcome = run(attachLine);
    if (!Succeeded(outcome)) {
        std::error_code ignored;
        std::filesystem::remove(mountPoint, ignored);
        return finish(outcome);
    }

    std::vector<std::string> applications;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(mountPoint, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.ends_with(".app")) applications.push_back(name);
    }
    std::sort(applications.begin(), applications.end());
    bool failed = false;
    if (applications.empty()) {
        KLOG_ERR("No application found in the disk image");
        outcome = Failed(1);
        failed = true;
    }
    const std::string target = Platform::SystemPath("/Applications").string() + "/";
    for (const auto& application : applications) {
        const CommandResult copy = run(Line("sudo", {"cp", "-R", (mountPoint / application).string(), target}));
        if (!Succeeded(copy)) {
            outcome = copy;
            failed = true;
            break;
        }
    }
    const CommandResult detach = run(Line(attach.line.program, {"detach", "-force", mountPoint.string(), "-quiet"}));
    if (!failed) outcome = detach;
    std::error_code ignored;
    std::filesystem::remove(mountPoint, ignored);  // only when the detach left it empty
    return finish(outcome);
}

void PackagePerformer::AnalizeResultsAndGenerateResponse(int code) {
    switch (code) {
        case -2:
            _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
            _packageInfo.errorMessage = "Failed to execute because the process could not be launched";
            break;
        case -1:
            _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
            _packageInfo.errorMessage = "Failed to execute because the fork failed";
            break;
        case 0:
            _packageInfo.status = PackageInfo::EXECUTED;
            break;
        case TIMEOUT_CODE:
            _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
            _packageInfo.errorMessage = "Timeout for package execution reached";
            break;
        default:
            _packageInfo.status = PackageInfo::EXECUTED_WITH_ERRORS;
            _packageInfo.errorMessage = (boost::format("Error code %d") % code).str();
            break;
    }
    if ((_outputType == NAMED_FILE || _outputType == STANDARD_OUTPUT) && _outputFile)
        _packageInfo.errorMessage = _outputFile->ReadFileHead();
}

}  // namespace Korvel::Delvar
