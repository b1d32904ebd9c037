#include "Tests/Support/TestCaseName.h"
#include "Tests/UnixInstaller/InstallerTestBase.h"
#include "UnixInstaller/AgentUnixInstaller/Elevator.h"
#include "UnixInstaller/AgentUnixInstaller/InstallValues.h"
#include "UnixInstaller/AgentUnixInstaller/InstalledVersionChecker.h"
#include "UnixInstaller/AgentUnixInstaller/Installer.h"
#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace Korvel::Testing {
namespace {

using Korvel::UnixInstaller::AgentConfig;
using Korvel::UnixInstaller::Elevator;
using Korvel::UnixInstaller::InstalledVersionChecker;
using Korvel::UnixInstaller::Installer;
using Korvel::UnixInstaller::InstallValues;
using Korvel::UnixInstaller::KorvelUtils;
using ::testing::HasSubstr;

// The version file, "agent.config", the script and the log under a test root.
class InstallerFilesTest : public InstallerTestBase {};

// ---- installed-version check ----

struct VersionCase {
    std::string name;
    std::string firstLine;
    int expected;
};

class VersionCheckTest : public InstallerTestBase, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheckTest, ComparesTheFirstLineWithTheInstallersVersion) {
    Write(VersionFile(), GetParam().firstLine + "\nsecond line 99.0\n");
    EXPECT_EQ(InstalledVersionChecker(platform.root).CheckInstalledVersion(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VersionCheckTest,
    ::testing::Values(VersionCase{"Same", "9.25.2.2", 0}, VersionCase{"SameWithWords", "9.25.2.2 beta", 0},
                      VersionCase{"SameWithCarriageReturn", "9.25.2.2\r", 0},
                      VersionCase{"HigherLastSegment", "9.25.2.10", 1}, VersionCase{"MoreSegments", "9.25.2.2.0", 1},
                      VersionCase{"Lower", "9.25.1", 2}, VersionCase{"Empty", "", 2}, VersionCase{"Letters", "abc", 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(InstallerFilesTest, NoVersionFileOrAFolderInItsPlaceIsNoInstalledAgent) {
    InstalledVersionChecker checker(platform.root);
    EXPECT_EQ(checker.CheckInstalledVersion(), 3);
    std::filesystem::create_directories(VersionFile());
    EXPECT_EQ(checker.CheckInstalledVersion(), 3);
}

TEST_F(InstallerFilesTest, WriteFileVersionLeavesExactlyTheVersionAndSkipsAMissingFolder) {
    InstalledVersionChecker checker(platform.root);
    checker.WriteFileVersion();  // no install folder: nothing, no failure
    EXPECT_FALSE(std::filesystem::exists(VersionFile()));
    Write(VersionFile(), "1.0.0.0 and a much longer old content\n");
    checker.WriteFileVersion();
    EXPECT_EQ(Read(VersionFile()), "9.25.2.2");
    EXPECT_EQ(checker.CheckInstalledVersion(), 0);
}

// ---- agent.config ----

struct ConfigCase {
    std::string name;
    std::string content;
    std::int32_t profileId;
    std::string url;
};

class AgentConfigTest : public InstallerTestBase, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(AgentConfigTest, ReadsTheProfileAndTheLastUrl) {
    Write(Resources() / "agent.config", GetParam().content);
    Installer installer(platform);
    installer.FindExecPath(Program());
    const AgentConfig config = installer.LoadAgentConfig();
    EXPECT_EQ(config.profileId, GetParam().profileId);
    EXPECT_EQ(config.url, GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AgentConfigTest,
    ::testing::Values(ConfigCase{"Usual",
                                 "<Configuration>\n <communication port=\"8080\">\n  <serverAddress>\n"
                                 "   <url>https://node1/Conserver</url>\n  </serverAddress>\n </communication>\n"
                                 " <profile id=\"42\"/>\n</Configuration>\n",
                                 42, "https://node1/Conserver"},
                      ConfigCase{"NumberThenLetters", "<profile id=\"42abc\"/>\n", 42, ""},
                      ConfigCase{"NoNumber", "<profile id=\"abc\"/>\n", 0, ""},
                      ConfigCase{"UrlWithoutClose", "<url>https://h/x and the rest\n", 0, "https://h/x and the rest"},
                      ConfigCase{"LastUrlWins", "<url>https://a/</url>\n<url>https://b/</url>\n", 0, "https://b/"},
                      ConfigCase{"BothOnOneLineCountsForTheProfile", "<profile id=\"7\"><url>https://a/</url>\n", 7,
                                 ""},
                      ConfigCase{"BinaryGarbage", std::string("\x00\xff\x01<pr\x80ofile\n\xfe\xfd", 15), 0, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(InstallerFilesTest, AMissingConfigOrAFolderInItsPlaceIsFileNotFound) {
    Installer installer(platform);
    installer.FindExecPath(Program());
    EXPECT_THROW(
        {
            try {
                installer.LoadAgentConfig();
            } catch (const std::logic_error& failure) {
                EXPECT_STREQ(failure.what(), "File not found");
                throw;
            }
        },
        std::logic_error);
    std::filesystem::create_directories(Resources() / "agent.config");
    EXPECT_THROW(installer.LoadAgentConfig(), std::logic_error);
    EXPECT_THAT(Log(), HasSubstr("Failed to open config file at: "));
}

// ---- paths and the install script ----

TEST_F(InstallerFilesTest, FindExecPathKeepsARelativeArgumentBelowTheWorkingFolder) {
    Installer installer(platform);
    installer.FindExecPath("./Korvel.Agent.UnixInstaller");
    EXPECT_EQ(installer.ExecPath(), KorvelUtils::GetWorkingDirectory() + "/./");
    installer.FindExecPath("/a/b c/Korvel.Agent.UnixInstaller");
    EXPECT_EQ(installer.ExecPath(), "/a/b c/");
    EXPECT_EQ(Installer::ModifyPath("/a/"), "/a/../Resources/");
}

TEST_F(InstallerFilesTest, GetCommandTakesAScriptOfTheAgentOrFailsClearly) {
    Installer installer(platform);
    installer.FindExecPath(Program());
    EXPECT_THROW(
        {
            try {
                installer.GetCommand();
            } catch (const std::runtime_error& failure) {
                EXPECT_STREQ(failure.what(), "Not agent SH file found");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THAT(Log(), HasSubstr("No SH file found in directory: " + MacOs().string() + "/"));
    // The folder's own entries are listed first, as the system's listing gives them.
    const std::string opened = "Directory opened successfully\n";
    EXPECT_THAT(Log(), HasSubstr(opened + "Found file: .\nFound file: ..\n"));
    Write(MacOs() / "korvel.agent.mac.x64.9.sh", "");  // other case: not the script
    Write(MacOs() / "Korvel.Agent.Mac.x64.9.1.sh", "");
    Write(MacOs() / "Korvel.Agent.Mac.x64.9.2.sh", "");
    const std::string found = installer.GetCommand();
    // The first one the folder listing gives.
    std::string first;
    for (const auto& entry : std::filesystem::directory_iterator(MacOs()))
        if (entry.path().filename().string().rfind("Korvel.Agent.Mac.x64.9", 0) == 0) {
            first = entry.path().filename().string();
            break;
        }
    EXPECT_EQ(found, MacOs().string() + "/" + first);
}

// ---- shell words and the macOS statement ----

TEST(InstallerTextTest, ShellWordsAndTheAppleScriptStatementKeepHostileValuesWhole) {
    EXPECT_EQ(KorvelUtils::ShellWord("a'b"), "'a'\\''b'");
    EXPECT_EQ(KorvelUtils::ShellLine({"/x/y z", "$(id);`id`"}), "'/x/y z' '$(id);`id`'");
    EXPECT_EQ(Elevator::AppleScriptStatement({"/A/In\"st", "run", "https://h/\\\"'"}),
              "do shell script \"sudo '/A/In\\\"st' 'run' 'https://h/\\\\\\\"'\\\\'''\" with administrator privileges");
    EXPECT_EQ(KorvelUtils::Trim(" \t\r\nrun \n"), "run");
    EXPECT_EQ(KorvelUtils::Trim(" \t"), "");
}

TEST(InstallerTextTest, TheLogMasksThePasswordOfEveryUrl) {
    struct Case {
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"https://u:secret@h/x", "https://u:****@h/x"},
        {"Conserver: http://u:secret@h:8080?q=a:b@c", "Conserver: http://u:****@h:8080?q=a:b@c"},
        {"'AGENT_SERVER_ADDRESS=https://u:se'\\''cret@h/x' 'AGENT_PROFILE_ID=42'",
         "'AGENT_SERVER_ADDRESS=https://u:****@h/x' 'AGENT_PROFILE_ID=42'"},
        {"'https://u:secret@h' 'https://v:other@k/'", "'https://u:****@h' 'https://v:****@k/'"},
        {"https://u:p@ss@h/x", "https://u:****@h/x"},
        {"https://u:secret@h\nhttps://w:x@y", "https://u:****@h\nhttps://w:****@y"},
        // Whatever the password holds is masked, up to the last "@" before the host.
        {"'AGENT_SERVER_ADDRESS=https://u:a b@h/x' 'AGENT_PROFILE_ID=42'",
         "'AGENT_SERVER_ADDRESS=https://u:****@h/x' 'AGENT_PROFILE_ID=42'"},
        {"'https://u:a\"b@h' 'https://v:<c>@k/' 'https://w:d`e@m?q'",
         "'https://u:****@h' 'https://v:****@k/' 'https://w:****@m?q'"},
        {"Conserver: https://u:p@s s'w:d@h:8080", "Conserver: https://u:****@h:8080"},
        {"'https://u:a'\\'' b@h' '42'", "'https://u:****@h' '42'"},
        {"https://u:a:b@c d@h#f", "https://u:****@h#f"},
        // No password to mask: only a user, an empty password, a port, an "@" after the authority.
        {"https://u@h/x https://u:@h https://h:443/x https://h/x:y@z",
         "https://u@h/x https://u:@h https://h:443/x https://h/x:y@z"},
        {"no url: a:b@c ://", "no url: a:b@c ://"},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvelUtils::MaskUrlPasswords(c.text), c.masked) << c.text;
}

// ---- the values that reach a root run ----

struct ValueCase {
    std::string name;
    std::string text;
    bool valid;
};

class UrlValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(UrlValueTest, AcceptsOnlyHttpUrlsWithAHost) {
    EXPECT_EQ(InstallValues::Url(QString::fromStdString(GetParam().text)).has_value(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Urls, UrlValueTest,
                         ::testing::Values(ValueCase{"Empty", "", false}, ValueCase{"Blank", " ", false},
                                           ValueCase{"Word", "foo", false}, ValueCase{"NoScheme", "h/x", false},
                                           ValueCase{"PortTooLarge", "https://h:99999/", false},
                                           ValueCase{"LineFeed", "https://h/x\ny", false},
                                           ValueCase{"Tab", "https://h/\tx", false},
                                           ValueCase{"Escape", "https://h/\x1bx", false},
                                           ValueCase{"FileScheme", "file:///etc/passwd", false},
                                           ValueCase{"Plain", "https://localhost/Conserver", true},
                                           ValueCase{"Hostile", "https://h/x?a='1'&b=$(id);c d", true},
                                           ValueCase{"HttpWithPort", "http://127.0.0.1:8080/x", true}),
                         [](const auto& info) { return info.param.name; });

TEST(ProfileIdValueTest, ConvertsLikeToIntAndPassesTheNumber) {
    for (const char* bad : {"12a", "", "99999999999", "0x10", "1 2"})
        EXPECT_FALSE(InstallValues::ProfileId(bad).has_value()) << bad;
    for (const char* seven : {" 7 ", "+7", "07", "7"}) EXPECT_EQ(InstallValues::ProfileId(seven), 7) << seven;
}

// ---- the log file ----

TEST_F(InstallerFilesTest, TheLogFileIsNeverALinkAFifoOrAFolder) {
    const auto target = root.Root() / "elsewhere.txt";
    Write(target, "");
    std::filesystem::create_symlink(target, LogFile());
    Korvel::UnixInstaller::FileLogger::Use(platform.root);
    EXPECT_EQ(&Korvel::UnixInstaller::FileLogger::GetStream(), &std::cout);
    EXPECT_EQ(Read(target), "");

    std::filesystem::remove(LogFile());
    ASSERT_EQ(::mkfifo(LogFile().c_str(), 0666), 0);
    Korvel::UnixInstaller::FileLogger::Use(platform.root);
    EXPECT_EQ(&Korvel::UnixInstaller::FileLogger::GetStream(), &std::cout);  // and no hang

    std::filesystem::remove(LogFile());
    std::filesystem::create_directories(LogFile());
    Korvel::UnixInstaller::FileLogger::Use(platform.root);
    EXPECT_EQ(&Korvel::UnixInstaller::FileLogger::GetStream(), &std::cout);

    std::filesystem::remove(LogFile());
    Write(LogFile(), "");  // another user's file (the tests run as root, so it can be handed over)
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(LogFile().c_str(), 65534, 65534), 0);
        Korvel::UnixInstaller::FileLogger::Use(platform.root);
        EXPECT_EQ(&Korvel::UnixInstaller::FileLogger::GetStream(), &std::cout);
    }

    std::filesystem::remove(LogFile());
    Korvel::UnixInstaller::FileLogger::Use(platform.root);
    Korvel::UnixInstaller::FileLogger::Line("one line");
    EXPECT_EQ(Log(), "one line\n");
    struct stat status {};
    ASSERT_EQ(::stat(LogFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
}

}  // namespace
}  // namespace Korvel::Testing
