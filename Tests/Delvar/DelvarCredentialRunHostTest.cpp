#include "Base/Common/Util/Paths.h"
#include "Tests/Delvar/DelvarCycleTesting.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace Korvel::Delvar;
namespace fs = std::filesystem;

// A package with a credential, from the server's reply to its run, on the folders the service's
// start makes, with real processes: the script runs as the credential user.
class DelvarCredentialRunHostTest : public Korvel::Testing::DelvarCycleFixture {
protected:
    DelvarCredentialRunHostTest() { root.UseHostCommandRunner(); }
    static fs::perms ModeOf(const fs::path& folder) {
        return fs::symlink_status(folder).permissions() & fs::perms::mask;
    }
};

TEST_F(DelvarCredentialRunHostTest, AScriptWithTheCredentialNobodyRunsAsNobody) {
    ASSERT_EQ(::geteuid(), 0u) << "runs as root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    Korvel::Testing::CrossableLikeTheSystemRoot(root);
    Korvel::Common::Paths(Korvel::Common::Paths::Base).CreateFolderStructure();  // as the service starts
    // The script's own answer goes to a folder of the test that every account may write.
    const auto shared = root.Root() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);

    auto module = StartedModule();
    const std::string secret = "Cr3dential-" + std::to_string(::getpid());
    const auto password = Korvel::Testing::EncipherWithOpenssl(root.Root(), secret);
    const std::string package = R"([{"id": 57, "order": 1, "name": "p.sh", "executable": true, "packageType": 6}])";
    const std::string credentials = R"([{"userName": "nobody", "password": ")" + password + R"("}])";
    communication->Script({{true, Reply("[" + ServerExecutionWith(31, package, credentials) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    const auto ids = shared / "ids.txt";
    Serve("id -u > '" + ids.string() + "'\n", true, "p.sh");
    Run(*module, 8507);
    Drain(*module);
    Run(*module, 8508, Execution("31"));
    Drain(*module);

    EXPECT_EQ(StatusesByPackage(), (std::map<std::string, std::vector<std::string>>{{"57", {"2", "4", "5", "6"}}}));
    ASSERT_TRUE(fs::exists(ids)) << Korvel::Testing::LogText(root);
    EXPECT_EQ(Korvel::Testing::ReadFile(ids), std::to_string(nobody->pw_uid) + "\n");
    // Only the delivery folder is crossable; the service's other folders stay its own.
    const auto delivery = root.ServiceBase() / "delivery";
    EXPECT_EQ(ModeOf(delivery), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* kind : {"logs", "temp", "data", "out"})
        EXPECT_EQ(ModeOf(root.ServiceDir(kind)), fs::perms::owner_all) << kind;
    const std::string log = Korvel::Testing::LogText(root);
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(log.find(password), std::string::npos);
}

// Whether the account `uid` (its own group, no others) can open `file` for reading.
bool ReadableBy(const fs::path& file, uid_t uid) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        ::_exit(::open(file.c_str(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct CopyCase {
    const char* name;
    const char* runUser;  // empty: a run as root
    const char* otherUser;
    int exitCode;
    const char* outcome;
};

// Who can read a package's copy, while the package runs and afterwards (a failed execution's copy
// is kept for 15 days): root, and during a credential run that run's user; no other account.
class DelvarCopyAccessHostTest : public DelvarCredentialRunHostTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(DelvarCopyAccessHostTest, NoOtherAccountReadsTheCopyDuringOrAfterTheRun) {
    const CopyCase& c = GetParam();
    ASSERT_EQ(::geteuid(), 0u) << "runs as root";
    const passwd* other = ::getpwnam(c.otherUser);
    ASSERT_NE(other, nullptr);
    const uid_t otherUid = other->pw_uid;
    uid_t runUid = 0;
    if (*c.runUser) {
        const passwd* user = ::getpwnam(c.runUser);
        ASSERT_NE(user, nullptr);
        runUid = user->pw_uid;
    }
    Korvel::Testing::CrossableLikeTheSystemRoot(root);
    Korvel::Common::Paths(Korvel::Common::Paths::Base).CreateFolderStructure();
    const auto shared = root.Root() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    const auto started = shared / "started";
    const auto release = shared / "release";

    auto module = StartedModule();
    std::string credentials = "[]";
    if (*c.runUser) {
        const auto password = Korvel::Testing::EncipherWithOpenssl(root.Root(), "Cr3dential");
        credentials = std::string(R"([{"userName": ")") + c.runUser + R"(", "password": ")" + password + R"("}])";
    }
    const std::string package = R"([{"id": 57, "order": 1, "name": "p.sh", "executable": true, "packageType": 6}])";
    communication->Script({{true, Reply("[" + ServerExecutionWith(31, package, credentials) + "]")}});
    Run(*module, 8001);
    Drain(*module);
    // The script says it runs, then waits (at most 10 s) until the test has tried the copy.
    Serve("touch '" + started.string() + "'\ni=0\nwhile [ ! -e '" + release.string() +
              "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\nexit " + std::to_string(c.exitCode) + "\n",
          true, "p.sh");
    Run(*module, 8507);
    Drain(*module);
    const auto copy = root.ServiceBase() / "delivery" / "Executions" / "31" / "p.sh";
    ASSERT_TRUE(fs::exists(copy));

    std::thread run([&] {
        Run(*module, 8508, Execution("31"));
        Drain(*module);
    });
    for (int i = 0; i < 400 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ran = fs::exists(started);
    const bool otherReadDuring = ReadableBy(copy, otherUid);
    const bool runUserReadDuring = ReadableBy(copy, runUid);
    Korvel::Testing::WriteFile(release, "");
    run.join();

    ASSERT_TRUE(ran) << Korvel::Testing::LogText(root);
    EXPECT_FALSE(otherReadDuring);
    EXPECT_TRUE(runUserReadDuring);
    EXPECT_EQ(StatusesByPackage(),
              (std::map<std::string, std::vector<std::string>>{{"57", {"2", "4", "5", c.outcome}}}));
    ASSERT_TRUE(fs::exists(copy));  // kept until the clean-up runs
    EXPECT_FALSE(ReadableBy(copy, otherUid));
    if (runUid != 0) {
        EXPECT_FALSE(ReadableBy(copy, runUid));
    }
    const auto facts = fs::symlink_status(copy);
    EXPECT_EQ(facts.permissions() & fs::perms::mask, fs::perms::owner_all);
    EXPECT_EQ(Korvel::Testing::ReadFile(copy).find("touch"), 0u);
    for (const auto& entry : fs::directory_iterator(copy.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".reclaim"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(RootAndCredentialRuns, DelvarCopyAccessHostTest,
                         testing::Values(CopyCase{"RootRun", "", "nobody", 0, "6"},
                                         CopyCase{"FailedRootRun", "", "nobody", 3, "7"},
                                         CopyCase{"CredentialRun", "nobody", "daemon", 0, "6"},
                                         CopyCase{"FailedCredentialRun", "nobody", "daemon", 3, "7"}),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace
