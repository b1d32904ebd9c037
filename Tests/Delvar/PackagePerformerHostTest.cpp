#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Paths.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/Package.h"
#include "Modules/DELVAR/Performers/PackagePerformer.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"
#include "Modules/DELVAR/Project.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Delvar/DelvarTesting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

using namespace Korvel::Delvar;
using Korvel::Testing::Messages;
using Korvel::Testing::ReadFile;
using Korvel::Testing::WriteFile;
namespace fs = std::filesystem;

constexpr fs::perms EXECUTABLE = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

// The words a stub recorded, one run per line, NUL-separated inside a run.
std::vector<std::vector<std::string>> Recorded(const fs::path& file) {
    std::vector<std::vector<std::string>> runs;
    std::istringstream lines(fs::exists(file) ? ReadFile(file) : "");
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> words;
        std::istringstream parts(line);
        for (std::string word; std::getline(parts, word, '\0');) words.push_back(word);
        runs.push_back(words);
    }
    return runs;
}

// Real processes: the host runner, /bin/sh, coreutils, and stubs of the platform's tools under the
// test root (hdiutil, installer) and first in PATH (sudo).
class PackagePerformerHostTest : public testing::Test {
protected:
    PackagePerformerHostTest() {
        Korvel::Testing::LogAtLevel(7);
        root.UseHostCommandRunner();
        fs::create_directories(folder);
        fs::create_directories(root.Root() / "stubs");
        const char* path = std::getenv("PATH");
        previousPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", ((root.Root() / "stubs").string() + ":" + previousPath).c_str(), 1);
        Stub(root.Root() / "stubs" / "sudo", "sudo", "exec \"$@\"\n");
    }
    ~PackagePerformerHostTest() override { setenv("PATH", previousPath.c_str(), 1); }

    // A stub that records its words in <root>/<name>.args, then runs `body`.
    void Stub(const fs::path& file, const std::string& name, const std::string& body) {
        fs::create_directories(file.parent_path());
        WriteFile(file, "#!/bin/sh\n{ for word in \"$@\"; do printf '%s\\0' \"$word\"; done; echo; } >> '" +
                            (root.Root() / (name + ".args")).string() + "'\n" + body);
        fs::permissions(file, EXECUTABLE);
    }
    // The service's layout as its start makes it, with the root crossable as the system's own, and
    // execution 9's folder as a copy makes it; that folder.
    fs::path CredentialRunLayout() {
        Korvel::Testing::CrossableLikeTheSystemRoot(root);
        Korvel::Common::Paths(Korvel::Common::Paths::Base).CreateFolderStructure();
        const auto execution9 = Project::GetExecutionDirectory(9);
        std::error_code madeError;
        EXPECT_TRUE(Korvel::Delvar::Package::MakeExecutionFolder(execution9, madeError)) << madeError.message();
        return execution9;
    }
    // An empty file every account may write, for the scripts to append their ids to.
    fs::path SharedIdsFile() {
        const auto shared = root.Root() / "shared";
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::all);
        const auto ids = shared / "ids.txt";
        WriteFile(ids, "");
        fs::permissions(ids, fs::perms::all);
        return ids;
    }
    PackageInfo Package(const std::string& fileName, const std::string& script, const std::string& command = "",
                        const std::string& outputFile = "") {
        PackageInfo package;
        package.id = 5;
        package.name = fileName;
        package.path = (folder / fileName).string();
        package.command = command;
        package.outputFile = outputFile;
        WriteFile(package.path, script);
        return package;
    }
    static PackageInfo Perform(const PackageInfo& package, std::vector<CredentialInfo> credentials = {},
                               std::chrono::milliseconds timeout = PerformerBase::TIME_OUT_EXECUTION) {
        PackagePerformer performer(package, std::move(credentials), timeout);
        return performer();
    }

    Korvel::Testing::TestRoot root;
    fs::path folder = root.Root() / "Executions" / "1";
    std::string previousPath;
};

TEST_F(PackagePerformerHostTest, AScriptGetsExactlyItsWordsAndItsEndingIsReported) {
    const auto words = root.Root() / "words";
    const auto script =
        Package("run me.sh", "for word in \"$@\"; do printf '%s\\0' \"$word\"; done > '" + words.string() + "'\n",
                R"(-x 1 "a b" ';id' '$(id)')");
    EXPECT_EQ(Perform(script).status, PackageInfo::EXECUTED);
    EXPECT_EQ(ReadFile(words), std::string("-x\0"
                                           "1\0"
                                           "a b\0"
                                           ";id\0"
                                           "$(id)\0",
                                           19));

    const auto signs =
        Package("signs.sh", "cd \"$(dirname \"$0\")\"; printf '%s|' \"$@\" > words.txt\n", "a > out | b");
    EXPECT_EQ(Perform(signs).status, PackageInfo::EXECUTED);
    EXPECT_EQ(ReadFile(folder / "words.txt"), "a|>|out|||b|");
    EXPECT_FALSE(fs::exists(folder / "out"));

    // The shell runs under -C (no clobbering): a script writes new files.
    const auto name = root.Root() / "name";
    const auto hostile = Package("it's $HOME `x` a.sh", "printf '%s' \"$0\" > '" + name.string() + "'\n");
    EXPECT_EQ(Perform(hostile).status, PackageInfo::EXECUTED);
    EXPECT_EQ(ReadFile(name), hostile.path);

    const auto three = Perform(Package("three.sh", "exit 3\n"));
    EXPECT_EQ(three.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(three.errorMessage, "Error code 3");
    const auto killed = Perform(Package("killed.sh", "kill -9 $$\n"));
    EXPECT_EQ(killed.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(killed.errorMessage, "Error code 137");
    EXPECT_EQ(Messages(root, "Command terminated by signal 9").size(), 1u);

    // Outliving the limit: the group (the script and its child) is killed.
    const auto pidFile = root.Root() / "child.pid";
    const auto begin = std::chrono::steady_clock::now();
    const auto late = Perform(Package("late.sh", "sleep 60 & echo $! > '" + pidFile.string() + "'; wait\n"), {},
                              std::chrono::seconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
    EXPECT_EQ(late.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(late.errorMessage, "Timeout for package execution reached");
    const auto child = std::stoi(ReadFile(pidFile));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ::kill(child, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

TEST_F(PackagePerformerHostTest, StandardOutputAndErrorGoToThePrivateExecutionLog) {
    const auto result =
        Perform(Package("out.sh", "echo 'to out'; echo 'to err' >&2; printf '\\001\\t!'\n", "", "stdout"));
    EXPECT_EQ(result.status, PackageInfo::EXECUTED);
    EXPECT_EQ(result.errorMessage, "to outto err!");
    const auto log = folder / "execution.log";
    EXPECT_EQ(ReadFile(log), "to out\nto err\n\001\t!");
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const auto missing = Perform(Package("quiet.sh", "exit 0\n", "", "result.txt"));
    EXPECT_EQ(missing.errorMessage, "Output File Not Found");
}

TEST_F(PackagePerformerHostTest, AnInstallerPackageRunsTheInstallerOfTheSystem) {
    Stub(Korvel::Common::Platform::SystemPath("/usr/sbin/installer"), "installer", "exit 0\n");
    const auto package = Package("Setup.PKG", "xar");
    EXPECT_EQ(Perform(package).status, PackageInfo::EXECUTED);
    EXPECT_EQ(Recorded(root.Root() / "installer.args"),
              (std::vector<std::vector<std::string>>{{"-pkg", package.path, "-target", "/"}}));
}

class DiskImageTest : public PackagePerformerHostTest {
protected:
    DiskImageTest() {
        // The stub attaches by unpacking the image's tar into the mount point (the last word).
        Stub(Korvel::Common::Platform::SystemPath("/usr/bin/hdiutil"), "hdiutil",
             "[ \"$1\" = attach ] || exit 0\n"
             "[ -e '" +
                 (root.Root() / "attach-fails").string() +
                 "' ] && exit 5\n"
                 "for last in \"$@\"; do :; done\n"
                 "exec tar -xf \"$2\" -C \"$last\"\n");
        applications = Korvel::Common::Platform::SystemPath("/Applications");
        fs::create_directories(applications);
    }
    // A disk image holding these entries at its top level (folders ending in "/").
    PackageInfo Image(const std::vector<std::string>& entries) {
        const auto content = root.Root() / "image";
        fs::remove_all(content);
        fs::create_directories(content);
        for (const auto& entry : entries) {
            if (entry.ends_with("/")) {
                fs::create_directories(content / entry / "Contents");
                WriteFile(content / entry / "Contents" / "Info.plist", entry);
            } else {
                WriteFile(content / entry, entry);
            }
        }
        const auto package = Package("Tool.dmg", "");
        Korvel::Common::Platform::Host::HostCommandRunner runner;
        EXPECT_EQ(
            runner.Run({"tar", {"-cf", package.path, "-C", content.string(), "."}}, std::chrono::seconds(30)).status,
            0);
        return package;
    }
    std::vector<std::vector<std::string>> Hdiutil() const { return Recorded(root.Root() / "hdiutil.args"); }
    std::vector<std::vector<std::string>> Sudo() const { return Recorded(root.Root() / "sudo.args"); }

    fs::path applications;
};

TEST_F(DiskImageTest, EveryApplicationIsCopiedFromAFreshMountPointThatIsDetachedAfterwards) {
    const auto package = Image({"One.app/", "Two.app/", "readme.txt", ".app/"});
    const auto result = Perform(package);
    EXPECT_EQ(result.status, PackageInfo::EXECUTED) << result.errorMessage;
    EXPECT_EQ(ReadFile(applications / "One.app" / "Contents" / "Info.plist"), "One.app/");
    EXPECT_TRUE(fs::exists(applications / "Two.app"));
    EXPECT_FALSE(fs::exists(applications / "readme.txt"));
    const auto runs = Hdiutil();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 5u);
    const fs::path mountPoint = runs[0][4];
    EXPECT_EQ(runs[0],
              (std::vector<std::string>{"attach", package.path, "-quiet", "-mountpoint", mountPoint.string()}));
    EXPECT_EQ(mountPoint.parent_path(), folder);
    EXPECT_EQ(runs[1], (std::vector<std::string>{"detach", "-force", mountPoint.string(), "-quiet"}));
    const std::string target = applications.string() + "/";
    EXPECT_EQ(Sudo(), (std::vector<std::vector<std::string>>{{"cp", "-R", (mountPoint / "One.app").string(), target},
                                                             {"cp", "-R", (mountPoint / "Two.app").string(), target}}));

    // A second run mounts at a folder of its own.
    EXPECT_EQ(Perform(Image({"One.app/"})).status, PackageInfo::EXECUTED);
    EXPECT_NE(Hdiutil()[2][4], mountPoint.string());
}

TEST_F(DiskImageTest, NoApplicationAFailedCopyOrAFailedAttach) {
    const auto none = Perform(Image({"readme.txt"}));
    EXPECT_EQ(none.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(none.errorMessage, "Error code 1");
    EXPECT_EQ(Hdiutil().size(), 2u);  // detached all the same
    EXPECT_TRUE(Sudo().empty());

    fs::remove_all(applications);
    WriteFile(applications, "not a folder");
    const auto copy = Perform(Image({"One.app/", "Two.app/"}));
    EXPECT_EQ(copy.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(Sudo().size(), 1u);  // the first failure ends the copies
    ASSERT_EQ(Hdiutil().size(), 4u);
    EXPECT_EQ(Hdiutil()[3][0], "detach");

    WriteFile(root.Root() / "attach-fails", "");
    const auto attach = Perform(Image({"One.app/"}));
    EXPECT_EQ(attach.status, PackageInfo::EXECUTED_WITH_ERRORS);
    EXPECT_EQ(attach.errorMessage, "Error code 5");
    EXPECT_EQ(Hdiutil().size(), 5u);  // no detach
    EXPECT_EQ(Sudo().size(), 1u);     // no copy
}

// The script runs once as each credential user; the service's own ids never change. The password
// (unique to the test) is neither in the log nor, in clear, in the database.
TEST_F(PackagePerformerHostTest, CredentialsRunTheScriptOnceAsEachUser) {
    ASSERT_EQ(::geteuid(), 0u) << "runs as root";
    Korvel::Testing::CoreDataBaseFactory factory{root};
    const auto execution9 = CredentialRunLayout();
    const auto ids = SharedIdsFile();

    const std::string secret = "Pl4nted-" + std::to_string(::getpid()) + "-secret";
    ExecutionInfo execution;
    execution.id = 9;
    execution.projectId = 4;
    execution.status = ExecutionInfo::EXECUTING;
    for (const std::string user : {"ghost", "nobody", "daemon"}) {
        CredentialInfo credential;
        credential.userName = user;
        credential.password = Korvel::Testing::EncipherWithOpenssl(root.Root(), secret);
        execution.credentials.push_back(credential);
    }
    DataSource store(factory.database);
    store.SaveExecution(execution);
    const auto stored = store.GetExecutionCredentials(execution.id);
    ASSERT_EQ(stored.size(), 3u);

    auto package = Package("who.sh", "echo \"$(id -u):$(id -ru)\" >> '" + ids.string() + "'\n");
    const auto copy = execution9 / "who.sh";
    fs::copy_file(package.path, copy);
    fs::permissions(copy, fs::perms::owner_all);
    package.path = copy.string();
    const auto performer = PerformerFactory().GetPerformer(package, stored, 1);
    ASSERT_NE(performer, nullptr);
    const auto result = (*performer)();

    const auto nobody = root.userDirectory->ByName("nobody");
    const auto daemon = root.userDirectory->ByName("daemon");
    ASSERT_TRUE(nobody && daemon);
    EXPECT_EQ(ReadFile(ids), std::to_string(nobody->uid) + ":" + std::to_string(nobody->uid) + "\n" +
                                 std::to_string(daemon->uid) + ":" + std::to_string(daemon->uid) + "\n");
    EXPECT_EQ(result.status, PackageInfo::EXECUTED);
    EXPECT_EQ(result.errorMessage,
              " Failed to execute package with user credentials: \\ghost response: -1 \n"
              " Package executed successfully with user credentials: \\nobody response: 0 \n"
              " Package executed successfully with user credentials: \\daemon response: 0 \n");
    EXPECT_EQ(::getuid(), 0u);
    EXPECT_EQ(::geteuid(), 0u);

    const std::string log = Korvel::Testing::LogText(root);
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(log.find(stored[0].password), std::string::npos);
    for (const auto& file : {factory.v2.path, fs::path(factory.v2.path.string() + "-wal")}) {
        if (!fs::exists(file)) continue;
        EXPECT_EQ(ReadFile(file).find(secret), std::string::npos) << file;
    }
}

// A credential user owns the copy only during its own run: what it does to the copy never reaches
// the next credential user, and afterwards the copy is the service's alone again (a new file).
TEST_F(PackagePerformerHostTest, ACopyChangedByOneCredentialUserIsNotRunByTheNext) {
    ASSERT_EQ(::geteuid(), 0u) << "runs as root";
    const auto execution9 = CredentialRunLayout();
    const auto ids = SharedIdsFile();

    std::vector<CredentialInfo> credentials;
    for (const std::string user : {"nobody", "daemon"}) {
        CredentialInfo credential;
        credential.userName = user;
        credential.password = Korvel::Testing::EncipherWithOpenssl(root.Root(), "Cr3dential");
        credentials.push_back(credential);
    }
    // Each user appends a line to the script it was given.
    auto package = Package("who.sh", "id -u >> '" + ids.string() + "'\nchmod u+w \"$0\" && echo 'id -u >> " +
                                         ids.string() + "' >> \"$0\"\n");
    const auto copy = execution9 / "who.sh";
    fs::copy_file(package.path, copy);
    fs::permissions(copy, fs::perms::owner_all);
    package.path = copy.string();
    const auto performer = PerformerFactory().GetPerformer(package, credentials, 1);
    ASSERT_NE(performer, nullptr);
    const auto result = (*performer)();

    const auto daemon = root.userDirectory->ByName("daemon");
    ASSERT_TRUE(daemon);
    std::istringstream lines(ReadFile(ids));
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line, std::to_string(daemon->uid));
    EXPECT_FALSE(ReadFile(ids).empty());
    EXPECT_EQ(result.status, PackageInfo::EXECUTED_WITH_ERRORS);  // the last credential's run did not happen
    EXPECT_EQ(Messages(root, "The package copy changed while it was run as another user; it is not run again").size(),
              1u);
    struct stat facts {};
    ASSERT_EQ(::lstat(copy.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_uid, 0u);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

}  // namespace
