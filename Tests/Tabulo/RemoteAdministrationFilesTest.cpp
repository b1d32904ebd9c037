// The remote administration's file actions: list files (1002), list folders (1003), delete (1000),
// purge by extension (1001) and the inventory documents' removal (1073); links of an account other
// than root are not followed by any of them.
#include "Base/Common/Platform/PrefixedFileSystemRoot.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Tabulo/RemoteAdministrationTesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace {

using namespace Korvel::Testing;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;

constexpr unsigned int DELETE_FILE = 1000;
constexpr unsigned int DELETE_EXTENSION = 1001;
constexpr unsigned int LIST_FILES = 1002;
constexpr unsigned int LIST_FOLDERS = 1003;
constexpr unsigned int UNINSTALL_AGENT_WITHOUT_CHECK = 1073;
const std::string NOT_OPENED = "File couldn\u00b4t be opened";

class RemoteFiles : public RemoteAdministrationFixture {
protected:
    RemoteFiles() {
        docs = Platform::SystemPath("/Users/alice/docs");
        WriteFile(docs / "a.txt", "abc");
        WriteFile(docs / ".hidden", "12345");
        WriteFile(docs / "bad\xe9.txt", "");
        fs::create_directories(docs / "sub");
        fs::create_directories(docs / ".secret");
        fs::create_directories(root.Root() / "elsewhere" / "inner");
        fs::create_directory_symlink(root.Root() / "elsewhere", docs / "folder-link");
        fs::create_symlink(docs / "a.txt", docs / "file-link");
        fs::create_symlink(docs / "missing", docs / "dangling");
        // 2024-03-05T14:07:09 UTC
        for (const char* name : {"a.txt", ".hidden", "bad\xe9.txt"}) {
            const timespec times[2] = {{1709647629, 0}, {1709647629, 0}};
            ::utimensat(AT_FDCWD, (docs / name).c_str(), times, 0);
        }
    }
    // The rows after the title row, in name order (the folder lists in its own order).
    static Rows Sorted(Rows rows) {
        if (!rows.empty()) rows.erase(rows.begin());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    fs::path docs;
};

TEST_F(RemoteFiles, FilesAreListedWithSizeAndUtcTimeAndFoldersByName) {
    const auto files = Run(LIST_FILES, TaskWith({{"path", "/Users/alice/docs"}}));
    EXPECT_EQ(Message(files), "");
    EXPECT_TRUE(files.GetTable().HasTitles());
    EXPECT_EQ(Cells(files)[0], (std::vector<std::string>{"Name", "Size", "ModifyDate"}));
    EXPECT_EQ(Sorted(Cells(files)), (Rows{{".hidden", "5", "2024-03-05T14:07:09"},
                                          {"a.txt", "3", "2024-03-05T14:07:09"},
                                          {"bad\u00e9.txt", "0", "2024-03-05T14:07:09"},
                                          {"file-link", "3", "2024-03-05T14:07:09"}}));

    const auto folders = Run(LIST_FOLDERS, TaskWith({{"path", "/Users/alice/docs/"}}));
    EXPECT_EQ(Message(folders), "");
    EXPECT_EQ(Cells(folders)[0], std::vector<std::string>{"Name"});
    EXPECT_EQ(Sorted(Cells(folders)), (Rows{{".secret"}, {"folder-link"}, {"sub"}}));
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(RemoteFiles, BadPathsAnswerNotFoundOrNotOpened) {
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"/Users/alice/nothing", "File not found"},
        {"Users/alice/docs", "File not found"},
        {std::string("/Users/alice/docs\0/sub", 22), "File not found"},
        {"/Users/alice/docs/a.txt", NOT_OPENED},
        {"/Users/alice/docs/dangling", NOT_OPENED},
    };
    for (const auto& c : cases) {
        const auto files = Run(LIST_FILES, TaskWith({{"path", c.path}}));
        EXPECT_EQ(Message(files), c.message) << c.path;
        EXPECT_EQ(files.GetTable().CountRows(), 0u) << c.path;
        const auto folders = Run(LIST_FOLDERS, TaskWith({{"path", c.path}}));
        EXPECT_EQ(Message(folders), c.message) << c.path;
        EXPECT_EQ(Cells(folders), (Rows{{"Name"}})) << c.path;
    }
    EXPECT_EQ(Message(Run(LIST_FILES, Task())), "Invalid Parameter path");
    EXPECT_EQ(Message(Run(LIST_FOLDERS, Task())), "Invalid Parameter path");
}

TEST_F(RemoteFiles, TheRootEmptyFoldersAndClimbingAboveTheRoot) {
    EXPECT_EQ(Cells(Run(LIST_FOLDERS, TaskWith({{"path", ""}}))), (Rows{{"Name"}, {"/"}}));
    fs::create_directories(docs / "sub" / "empty");
    const auto empty = Run(LIST_FILES, TaskWith({{"path", "/Users/alice/docs/sub/empty"}}));
    EXPECT_EQ(Message(empty), "");
    EXPECT_EQ(empty.GetTable().CountRows(), 0u);
    // Below the test root a ".." is refused (it could leave the root): never the machine's own
    // folders, and nothing removed.
    for (const char* climbing : {"/Users/../../..", "/Users/alice/docs/.."}) {
        const auto folders = Run(LIST_FOLDERS, TaskWith({{"path", climbing}}));
        EXPECT_EQ(Message(folders), "File not found") << climbing;
        EXPECT_EQ(Cells(folders), (Rows{{"Name"}})) << climbing;
        EXPECT_EQ(Message(Run(LIST_FILES, TaskWith({{"path", climbing}}))), "File not found") << climbing;
    }
    EXPECT_EQ(Message(Run(DELETE_FILE, TaskWith({{"file", "/Users/alice/docs/sub/../a.txt"}}))), "0|");
    EXPECT_TRUE(fs::exists(docs / "a.txt"));
}

// A file-system root as the product's: every path below the test root is its own location, so a
// server path reaches the file system unchanged (others still go below the root).
class UnchangedPathsRoot : public Platform::IFileSystemRoot {
public:
    explicit UnchangedPathsRoot(fs::path root) : _root(std::move(root)), _prefixed(_root) {}
    fs::path SystemPath(std::string_view absolutePath) const override {
        const std::string path(absolutePath);
        if (path.rfind(_root.string() + "/", 0) == 0) return path;
        return _prefixed.SystemPath(absolutePath);
    }

private:
    fs::path _root;
    Platform::PrefixedFileSystemRoot _prefixed;
};

TEST_F(RemoteFiles, AParentAfterALinkIsTheOneTheSystemResolves) {
    // alice's "lnk" leads to bob's deep/inner: "lnk/.." is bob's deep, not alice's own folder.
    const fs::path alice = Platform::SystemPath("/Users/alice");
    const fs::path deep = Platform::SystemPath("/Users/bob/deep");
    fs::create_directories(deep / "inner");
    fs::create_directories(deep / "beside");
    fs::create_directory_symlink(deep / "inner", alice / "lnk");
    WriteFile(alice / "victim.txt", "alice's");
    WriteFile(deep / "victim.txt", "bob's");
    auto services = Platform::Current();
    services.fileSystemRoot = std::make_shared<UnchangedPathsRoot>(root.Root());
    Platform::Replace(std::move(services));

    const auto folders = Run(LIST_FOLDERS, TaskWith({{"path", (alice / "lnk" / "..").string()}}));
    EXPECT_EQ(Message(folders), "");
    EXPECT_EQ(Sorted(Cells(folders)), (Rows{{"beside"}, {"inner"}}));
    const auto files = Cells(Run(LIST_FILES, TaskWith({{"path", (alice / "lnk" / "..").string()}})));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1][0], "victim.txt");
    EXPECT_EQ(files[1][1], "5");

    const auto removed = Run(DELETE_FILE, TaskWith({{"file", (alice / "lnk" / ".." / "victim.txt").string()}}));
    EXPECT_EQ(Message(removed), "");
    EXPECT_FALSE(fs::exists(deep / "victim.txt"));
    EXPECT_EQ(ReadFile(alice / "victim.txt"), "alice's");
}

TEST_F(RemoteFiles, DeleteGivesOneDigitPerPathAndRemovesLinksNotTargets) {
    WriteFile(docs / "b|c", "x");
    const auto response =
        Run(DELETE_FILE, TaskWith({{"file", "/Users/alice/docs/a.txt|/Users/alice/docs/b\\|c|/Users/alice/docs/x|"}}));
    EXPECT_EQ(Message(response), "1|1|0|");
    EXPECT_FALSE(fs::exists(docs / "a.txt"));
    EXPECT_FALSE(fs::exists(docs / "b|c"));

    const auto links = Run(DELETE_FILE, TaskWith({{"file", "/Users/alice/docs/folder-link||/Users/alice/docs/sub"}}));
    EXPECT_EQ(Message(links), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(docs / "folder-link")));
    EXPECT_TRUE(fs::exists(root.Root() / "elsewhere" / "inner"));
    EXPECT_FALSE(fs::exists(docs / "sub"));

    WriteFile(docs / "sub2" / "f", "f");
    EXPECT_EQ(Message(Run(DELETE_FILE, TaskWith({{"file", "docs/.hidden|/Users/alice/docs/sub2"}}))), "0|0|");
    EXPECT_TRUE(fs::exists(docs / ".hidden"));
    EXPECT_TRUE(fs::exists(docs / "sub2" / "f"));
    EXPECT_EQ(Message(Run(DELETE_FILE, Task())), "Invalid Parameter file");
}

// alice (uid 65534) owns her folder and has put links of her own in it, toward a folder only root
// may read; root has put links of its own beside them.
class RemoteAccountLinks : public RemoteFiles {
protected:
    static constexpr uid_t ALICE = 65534;

    RemoteAccountLinks() {
        vault = root.Root() / "vault";
        WriteFile(vault / "secret.txt", "root's");
        WriteFile(vault / "inner" / "deep.txt", "root's too");
        fs::permissions(vault, fs::perms::owner_all);
        alice = Platform::SystemPath("/Users/alice");
        AliceLink(vault, alice / "mine");
        AliceLink(vault / "secret.txt", alice / "mine.txt");
        fs::create_directory_symlink(vault, alice / "roots");
        fs::create_symlink(vault / "secret.txt", alice / "roots.txt");
        // root's link that leads through alice's
        fs::create_directory_symlink(alice / "mine", alice / "roots-to-mine");
        EXPECT_EQ(::chown(alice.c_str(), ALICE, ALICE), 0);
    }
    void AliceLink(const fs::path& target, const fs::path& link) {
        fs::create_symlink(target, link);
        EXPECT_EQ(::lchown(link.c_str(), ALICE, ALICE), 0);
    }

    fs::path vault;
    fs::path alice;
};

TEST_F(RemoteAccountLinks, AnAccountsLinkIsNotFollowedByAnyFileAction) {
    struct Case {
        unsigned int code;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {DELETE_FILE, "/Users/alice/mine/secret.txt", "0|"},
        {DELETE_FILE, "/Users/alice/mine/inner/deep.txt", "0|"},
        {DELETE_FILE, "/Users/alice/roots-to-mine/secret.txt", "0|"},
        {LIST_FILES, "/Users/alice/mine", NOT_OPENED},
        {LIST_FILES, "/Users/alice/mine/inner", NOT_OPENED},
        {LIST_FILES, "/Users/alice/roots-to-mine", NOT_OPENED},
        {LIST_FOLDERS, "/Users/alice/mine", NOT_OPENED},
        {LIST_FOLDERS, "/Users/alice/mine/", NOT_OPENED},
        {LIST_FOLDERS, "/Users/alice/roots-to-mine/inner", NOT_OPENED},
    };
    for (const auto& c : cases) {
        const auto response = Run(c.code, TaskWith({{c.code == DELETE_FILE ? "file" : "path", c.path}}));
        EXPECT_EQ(Message(response), c.message) << c.code << " " << c.path;
        if (c.code == LIST_FOLDERS)
            EXPECT_EQ(Cells(response), (Rows{{"Name"}})) << c.path;
        else
            EXPECT_EQ(response.GetTable().CountRows(), 0u) << c.code << " " << c.path;
    }
    EXPECT_EQ(ReadFile(vault / "secret.txt"), "root's");
    EXPECT_EQ(ReadFile(vault / "inner" / "deep.txt"), "root's too");
    EXPECT_GE(Lines("goes through a link of uid 65534, which is not followed").size(), std::size(cases));
}

TEST_F(RemoteAccountLinks, AnAccountsLinkInAListedFolderIsNeitherFileNorFolder) {
    const auto files = Run(LIST_FILES, TaskWith({{"path", "/Users/alice"}}));
    EXPECT_EQ(Message(files), "");
    EXPECT_EQ(Sorted(Cells(files)), (Rows{{"roots.txt", "6", Cells(files)[1][2]}}));
    const auto folders = Run(LIST_FOLDERS, TaskWith({{"path", "/Users/alice"}}));
    EXPECT_EQ(Message(folders), "");
    EXPECT_EQ(Sorted(Cells(folders)), (Rows{{"docs"}, {"roots"}}));
}

TEST_F(RemoteAccountLinks, RootsLinksAreFollowedAndAnAccountsLinkItselfCanBeRemoved) {
    const auto files = Cells(Run(LIST_FILES, TaskWith({{"path", "/Users/alice/roots"}})));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1][0], "secret.txt");
    EXPECT_EQ(Sorted(Cells(Run(LIST_FOLDERS, TaskWith({{"path", "/Users/alice/roots/"}})))), (Rows{{"inner"}}));

    const auto removed = Run(
        DELETE_FILE, TaskWith({{"file", "/Users/alice/roots/inner/deep.txt|/Users/alice/mine|/Users/alice/mine.txt"}}));
    EXPECT_EQ(Message(removed), "");
    EXPECT_FALSE(fs::exists(vault / "inner" / "deep.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(alice / "mine")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(alice / "mine.txt")));
    EXPECT_EQ(ReadFile(vault / "secret.txt"), "root's");

    // A path that ends in "/" names a folder, as the system has it.
    EXPECT_EQ(Message(Run(DELETE_FILE, TaskWith({{"file", "/Users/alice/docs/a.txt/|/Users/alice/docs/sub/"}}))),
              "0|1|");
    EXPECT_TRUE(fs::exists(docs / "a.txt"));
    EXPECT_FALSE(fs::exists(docs / "sub"));
}

class RemotePurge : public RemoteAdministrationFixture {};

TEST_F(RemotePurge, AnExtensionIsPurgedBelowTheUsersFoldersWhateverItsForm) {
    for (const std::string extension : {"LOG", ".log"}) {
        const fs::path home = Platform::SystemPath("/home/tester");
        const fs::path bob = Platform::SystemPath("/Users/bob");
        const fs::path outside = root.Root() / "outside";
        for (const fs::path& file : {home / "a.LOG", home / "d" / "b.Log", home / "c.logx", bob / "e.log",
                                     outside / "target.log", outside / "inner" / "f.log"})
            WriteFile(file, "x");
        fs::remove(home / "target-link.log");
        fs::remove(home / "folder-link");
        fs::create_symlink(outside / "target.log", home / "target-link.log");
        fs::create_directory_symlink(outside / "inner", home / "folder-link");
        const auto seen = Statuses().size();

        const auto response = Run(DELETE_EXTENSION, TaskWith({{"ext", extension}}));

        EXPECT_EQ(Message(response), "");
        EXPECT_FALSE(fs::exists(home / "a.LOG")) << extension;
        EXPECT_FALSE(fs::exists(home / "d" / "b.Log")) << extension;
        EXPECT_FALSE(fs::exists(bob / "e.log")) << extension;
        EXPECT_TRUE(fs::exists(home / "c.logx"));
        EXPECT_TRUE(fs::is_symlink(home / "target-link.log"));
        EXPECT_TRUE(fs::exists(outside / "target.log"));
        EXPECT_TRUE(fs::exists(outside / "inner" / "f.log"));
        EXPECT_EQ(StatusesSince(seen), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 2, ""}}));
    }
    EXPECT_EQ(Lines("Delete extension LOG started").size(), 1u);
    EXPECT_EQ(Lines("Delete extension .log finished").size(), 1u);
}

TEST_F(RemotePurge, AUsersFolderThatIsAnAccountsLinkIsNotPurged) {
    const fs::path vault = root.Root() / "vault";
    WriteFile(vault / "kept.log", "root's");
    WriteFile(Platform::SystemPath("/Users/bob/gone.log"), "bob's");
    const fs::path mallory = Platform::SystemPath("/Users/mallory");
    const fs::path roots = Platform::SystemPath("/Users/roots");
    fs::create_directory_symlink(vault, mallory);
    ASSERT_EQ(::lchown(mallory.c_str(), 65534, 65534), 0);
    WriteFile(root.Root() / "elsewhere" / "gone.log", "x");
    fs::create_directory_symlink(root.Root() / "elsewhere", roots);

    EXPECT_EQ(Message(Run(DELETE_EXTENSION, TaskWith({{"ext", "log"}}))), "");

    EXPECT_EQ(ReadFile(vault / "kept.log"), "root's");
    EXPECT_FALSE(fs::exists(Platform::SystemPath("/Users/bob/gone.log")));
    EXPECT_FALSE(fs::exists(root.Root() / "elsewhere" / "gone.log"));
}

TEST_F(RemotePurge, WithoutTheExtensionOrTheRootsTheTaskSaysSo) {
    const auto response = Run(DELETE_EXTENSION, Task());
    EXPECT_EQ(Message(response), "Invalid Parameter ext");
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{TASK, 7, ""}, {TASK, 8, "Invalid Parameter ext"}}));
    // Neither root: both are logged, and the purge still ends done.
    fs::remove_all(Platform::SystemPath("/home"));
    EXPECT_EQ(Message(Run(DELETE_EXTENSION, TaskWith({{"ext", "log"}}))), "");
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 8, 7, 2}));
    EXPECT_EQ(Levels(" does not exist or is not accessible").size(), 2u);
}

TEST_F(RemotePurge, TheAgentsInventoryDocumentsAloneAreRemoved) {
    const fs::path out = root.ServiceDir("out");
    const fs::path data = root.ServiceDir("data");
    const fs::path temp = root.ServiceDir("temp");
    for (const fs::path& file :
         {out / "host.jsontabulo-1-incremental.jsontabulo", out / "sub" / "b.jsontabulo", data / "host.jsontabulo",
          out / "files.jsonfilrex", data / "guid.bin", temp / "c.jsontabulo"})
        WriteFile(file, "x");
    const auto response = Run(UNINSTALL_AGENT_WITHOUT_CHECK, Task());
    EXPECT_EQ(Message(response), "");
    EXPECT_EQ(response.GetTable().CountRows(), 0u);
    EXPECT_FALSE(fs::exists(out / "host.jsontabulo-1-incremental.jsontabulo"));
    EXPECT_FALSE(fs::exists(out / "sub" / "b.jsontabulo"));
    EXPECT_FALSE(fs::exists(data / "host.jsontabulo"));
    EXPECT_TRUE(fs::exists(out / "files.jsonfilrex"));
    EXPECT_TRUE(fs::exists(data / "guid.bin"));
    EXPECT_TRUE(fs::exists(temp / "c.jsontabulo"));
    EXPECT_TRUE(Statuses().empty());
}

}  // namespace
