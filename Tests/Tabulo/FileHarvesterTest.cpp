#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Modules/TABULO/FILREX/FileHarvester.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using Korvel::Tabulo::V2::ConfigScan;
using Korvel::Tabulo::V2::ConfigScanMap;
using Korvel::Tabulo::V2::FileHarvester;
using Korvel::Tabulo::V2::FilrexFileInfo;

class FileHarvesterTest : public Korvel::Testing::TabuloFixture {
protected:
    FileHarvesterTest() { fs::create_directories(tree); }

    // A file of `bytes` bytes (parents created).
    void File(const fs::path& path, std::size_t bytes = 3) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }

    static ConfigScanMap Config(std::set<std::string> roots, std::set<std::string> extensions,
                                std::set<std::string> excludedPaths = {}, std::set<std::string> excludedFiles = {}) {
        return {{ConfigScan::IncludePath, std::move(roots)},
                {ConfigScan::IncludeExtension, std::move(extensions)},
                {ConfigScan::ExcludePath, std::move(excludedPaths)},
                {ConfigScan::ExcludeFile, std::move(excludedFiles)}};
    }

    // The absolute paths the harvester records with that configuration.
    std::set<std::string> Harvest(const ConfigScanMap& configuration) {
        harvester.SetConfigScan(configuration);
        harvester.Harvester();
        std::set<std::string> paths;
        for (const auto& file : harvester.GetBuffer().GetBufferFile()) paths.insert(file.absolutePath);
        return paths;
    }
    std::set<std::string> HarvestTxt() { return Harvest(Config({tree.string()}, {".txt", ".TXT"})); }

    const FilrexFileInfo* Recorded(const std::string& path) {
        for (const auto& file : harvester.GetBuffer().GetBufferFile())
            if (file.absolutePath == path) return &file;
        return nullptr;
    }
    std::size_t Errors(const std::string& source) const {
        return static_cast<std::size_t>(std::count_if(harvester.GetErrors().begin(), harvester.GetErrors().end(),
                                                      [&](const auto& e) { return std::get<0>(e) == source; }));
    }

    fs::path tree = root.Root() / "tree";
    FileHarvester harvester;
};

TEST_F(FileHarvesterTest, RecordsWhatFindListsAndNeverFollowsALink) {
    File(tree / "a.txt");
    File(tree / "B.TXT");
    File(tree / "skip.Txt");
    File(tree / "no_extension");
    File(tree / "sub" / "deeper" / "c.txt", 10);
    File(tree / ".hidden" / ".x.txt");
    File(root.Root() / "outside" / "o.txt");
    fs::create_symlink(tree / "a.txt", tree / "link.txt");
    fs::create_directory_symlink(tree / "sub", tree / "inner_link");
    fs::create_directory_symlink(root.Root() / "outside", tree / "outer_link");
    fs::create_symlink(tree / "missing.txt", tree / "dangling.txt");

    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto find = runner.Run(
        {"find",
         {tree.string(), "-type", "f", "(", "-name", "*.txt", "-o", "-name", "*.TXT", ")", "-printf", "%p\\n"},
         std::nullopt,
         std::nullopt},
        std::chrono::seconds(30));
    std::set<std::string> listed;
    std::istringstream lines(find.output);
    for (std::string line; std::getline(lines, line);) listed.insert(line);

    EXPECT_EQ(HarvestTxt(), listed);
    EXPECT_EQ(listed.size(), 4u);
    const auto* deep = Recorded((tree / "sub" / "deeper" / "c.txt").string());
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->size, 10);
    EXPECT_EQ(deep->fileName, "c");
    EXPECT_EQ(harvester.GetBuffer().GetBufferPath().at((tree / "sub" / "deeper").string()), deep->pathId);
    struct stat status {};
    ASSERT_EQ(::lstat(deep->absolutePath.c_str(), &status), 0);
    EXPECT_EQ(deep->lastModification, static_cast<std::int64_t>(status.st_mtime) * 1000);
}

TEST_F(FileHarvesterTest, NamesExtensionsAndTheirIds) {
    File(tree / "archive.tar.gz");
    File(tree / ".profile");
    File(tree / "a.Txt");
    File(tree / "b.TXT");
    File(tree / "c.pdf");
    File(tree / "d.PDF");
    const auto paths = Harvest(Config({tree.string()}, {".gz", ".profile", ".TXT", ".txt", ".PDF", ".pdf"}));
    EXPECT_FALSE(paths.contains((tree / "a.Txt").string()));
    const auto& ids = harvester.GetBuffer().GetBufferExtension();
    EXPECT_EQ(ids.size(), 4u);  // GZ, PROFILE, TXT, PDF
    struct Case {
        const char* name;
        const char* stem;
        const char* extension;
    };
    for (const Case& c : {Case{"archive.tar.gz", "archive.tar", "GZ"}, Case{".profile", "", "PROFILE"},
                          Case{"b.TXT", "b", "TXT"}, Case{"c.pdf", "c", "PDF"}, Case{"d.PDF", "d", "PDF"}}) {
        SCOPED_TRACE(c.name);
        const auto* file = Recorded((tree / c.name).string());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->fileName, c.stem);
        EXPECT_EQ(file->extensionId, ids.at(c.extension));
    }
    // Set order is ".PDF", ".TXT", ".gz", ".pdf", ".profile", ".txt": the later ".pdf" gives PDF its id.
    EXPECT_EQ(ids.at("PDF"), 4u);
    EXPECT_EQ(ids.at("TXT"), 6u);
    EXPECT_EQ(FileHarvester::GetFileName("/x/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(FileHarvester::GetFileName("/x/.profile"), "");
}

TEST_F(FileHarvesterTest, UnusableExtensionsGiveNoIdAndNoCrash) {
    File(tree / "a.");
    File(tree / "b..TXT");
    File(tree / "plain");
    File(tree / "c.txt");
    const auto paths = Harvest(Config({tree.string()}, {"", ".", "..TXT", ".txt"}));
    EXPECT_EQ(paths, std::set<std::string>{(tree / "c.txt").string()});
    EXPECT_EQ(harvester.GetBuffer().GetBufferExtension().size(), 1u);
    EXPECT_EQ(Logged("cannot match a file"), 3u);
}

TEST_F(FileHarvesterTest, ExclusionsCompareWholePathsAndBareNames) {
    File(tree / "x" / "in_x.txt");
    File(tree / "x" / "y" / "in_y.txt");
    File(tree / "z" / "keep.txt");
    File(tree / "secret.txt");
    File(tree / "z" / "secret.txt");
    File(tree / "z" / "w" / "secret.txt");
    struct Case {
        const char* what;
        std::set<std::string> excludedPaths;
        std::set<std::string> excludedFiles;
        std::set<std::string> expected;
        std::size_t folderEntries;
        std::size_t fileEntries;
    };
    const std::string t = tree.string();
    const std::vector<Case> cases{
        {"a folder and all below it",
         {t + "/x"},
         {},
         {t + "/z/keep.txt", t + "/secret.txt", t + "/z/secret.txt", t + "/z/w/secret.txt"},
         1,
         0},
        {"a trailing slash excludes nothing",
         {t + "/x/"},
         {},
         {t + "/x/in_x.txt", t + "/x/y/in_y.txt", t + "/z/keep.txt", t + "/secret.txt", t + "/z/secret.txt",
          t + "/z/w/secret.txt"},
         0,
         0},
        {"the excluded root is not walked", {t}, {}, {}, 1, 0},
        {"a name at every depth",
         {},
         {"secret.txt"},
         {t + "/x/in_x.txt", t + "/x/y/in_y.txt", t + "/z/keep.txt"},
         0,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileHarvester fresh;
        fresh.SetConfigScan(Config({t}, {".txt"}, c.excludedPaths, c.excludedFiles));
        fresh.Harvester();
        std::set<std::string> paths;
        for (const auto& file : fresh.GetBuffer().GetBufferFile()) paths.insert(file.absolutePath);
        EXPECT_EQ(paths, c.expected);
        std::size_t folders = 0, files = 0;
        for (const auto& [source, reason, subject] : fresh.GetErrors()) {
            folders += source == "IsExcludedFolder";
            files += source == "IsExcludedFile";
        }
        EXPECT_EQ(folders, c.folderEntries);
        EXPECT_EQ(files, c.fileEntries);
    }
}

TEST_F(FileHarvesterTest, SpecialEntriesAreRecordedWithSizeZeroAndNeverOpened) {
    ASSERT_EQ(::mkfifo((tree / "pipe.txt").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (tree / "sock.txt").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Opening the FIFO for reading would block the walk for ever: finishing shows it was not opened.
    const auto paths = HarvestTxt();
    ::close(sock);
    EXPECT_EQ(paths, (std::set<std::string>{(tree / "pipe.txt").string(), socketPath}));
    for (const auto& file : harvester.GetBuffer().GetBufferFile()) EXPECT_EQ(file.size, 0);
}

TEST_F(FileHarvesterTest, NamesAreKeptByteForByte) {
    const std::vector<std::string> names{
        "quote\"s.txt", "tab\there.txt", "line\nfeed.txt", "caf\xc3\xa9.txt",
        "lone\xe9.txt", "-leading.txt",  "it's.txt",       std::string(251, 'n') + ".txt"};
    for (const auto& name : names) File(tree / name);
    std::set<std::string> expected;
    for (const auto& name : names) expected.insert((tree / name).string());
    EXPECT_EQ(HarvestTxt(), expected);
    const auto* longest = Recorded((tree / names.back()).string());
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->fileName, std::string(251, 'n'));
}

TEST_F(FileHarvesterTest, DeepTreesAreWalkedWithoutRecursion) {
    // Deeper than PATH_MAX allows by full path: every folder is opened relative to its parent.
    int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string name(60, 'd');
    constexpr int DEPTH = 120;
    for (int level = 0; level < DEPTH; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "bottom.txt", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);
    const auto paths = HarvestTxt();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_GT(paths.begin()->size(), 4096u);
    EXPECT_TRUE(paths.begin()->ends_with("/bottom.txt"));
}

TEST_F(FileHarvesterTest, RacesWithTheWalkAreLoggedAndSkipped) {
    File(tree / "gone" / "g.txt");
    File(tree / "vanishing.txt");
    File(tree / "stays.txt");
    harvester.beforeOpenFolder = [&](const std::string& path) {
        if (path == (tree / "gone").string()) fs::remove_all(path);
    };
    harvester.beforeStatFile = [&](const std::string& path) {
        if (path == (tree / "vanishing.txt").string()) fs::remove(path);
    };
    EXPECT_EQ(HarvestTxt(), std::set<std::string>{(tree / "stays.txt").string()});
    EXPECT_EQ(Logged("Cannot open directory " + (tree / "gone").string() + ": No such file or directory"), 1u);
    EXPECT_EQ(Logged("Error processing file " + (tree / "vanishing.txt").string()), 1u);
    EXPECT_TRUE(harvester.GetErrors().empty());
}

TEST_F(FileHarvesterTest, UnreadableTimesAndSizesGiveTheirErrorEntries) {
    FileHarvester::ErrorList errors;
    EXPECT_EQ(FileHarvester::GetLastModifiedTime(tree / "missing", errors), -1);
    EXPECT_EQ(FileHarvester::GetFileSize(tree / "missing", errors), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(std::get<0>(errors[0]), "last_write_time error");
    EXPECT_EQ(std::get<0>(errors[1]), "file_size error");
    EXPECT_EQ(std::get<2>(errors[1]), (tree / "missing").string());
}

TEST_F(FileHarvesterTest, ARefusedListingIsOnlyLoggedAtDebugLevel) {
    File(tree / "open" / "seen.txt");
    File(tree / "closed" / "hidden.txt");
    // As root no mode refuses a listing: the walk runs in a child that drops to an unprivileged user.
    for (fs::path p = tree; p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    fs::permissions(tree / "closed", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(root.LogFile().parent_path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(root.LogFile(), fs::perms::all, fs::perm_options::add);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        const auto paths = HarvestTxt();
        const bool right =
            paths == std::set<std::string>{(tree / "open" / "seen.txt").string()} && harvester.GetErrors().empty();
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto lines = Korvel::Testing::FindLogLines(
        root.LogFile(), "Cannot open directory " + (tree / "closed").string() + ": Permission denied");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, "DBG");
}

}  // namespace
