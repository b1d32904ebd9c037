// The walk that follows only root's links: with every link root's (the test runs as root), it
// reaches what the system's own resolution reaches, relative links, ".." after a link and the
// system's limit of 40 links included.
#include "Base/Common/Platform/LinkSafePath.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace {

using namespace Korvel::Common::Platform;
namespace fs = std::filesystem;

class LinkSafePathWalk : public ::testing::Test {
protected:
    LinkSafePathWalk() {
        base = root.Root() / "walk";
        fs::create_directories(base / "target" / "inner");
        fs::create_directories(base / "a");
        std::ofstream(base / "target" / "f.txt") << "abc";
        EXPECT_EQ(::mkfifo((base / "target" / "pipe").c_str(), 0600), 0);
        fs::create_directory_symlink("../target", base / "a" / "rel");
        fs::create_directory_symlink("../target/inner", base / "a" / "rel-inner");
        fs::create_symlink("loop", base / "loop");
        fs::create_symlink("nowhere", base / "gone");
        Chain("c", 40);
        Chain("d", 41);
        fs::create_directory_symlink("..", base / "target" / "up");
        fs::create_symlink("../d0", base / "target" / "far");
    }
    // `name`0 .. `name`(links-1), each a relative link to the next, the last to "target": the path
    // `name`0 goes through `links` links.
    void Chain(const std::string& name, int links) {
        for (int i = 0; i < links; ++i)
            fs::create_symlink(i + 1 < links ? name + std::to_string(i + 1) : std::string("target"),
                               base / (name + std::to_string(i)));
    }

    Korvel::Testing::TestRoot root;
    fs::path base;
};

TEST_F(LinkSafePathWalk, RootsLinksLeadWhereTheSystemResolvesThem) {
    struct Case {
        const char* path;
        LinkSafeReach reach;
        bool folder;
    };
    const Case cases[] = {
        {"a/rel", LinkSafeReach::Reached, true},  // relative to the link's folder
        {"a/rel/inner", LinkSafeReach::Reached, true},
        {"a/rel/f.txt", LinkSafeReach::Reached, false},
        {"a/rel-inner/..", LinkSafeReach::Reached, true},  // the parent of the folder the link reached
        {"a/rel-inner/../f.txt", LinkSafeReach::Reached, false},
        {"a/rel/missing", LinkSafeReach::Missing, false},
        {"target/f.txt/x", LinkSafeReach::Missing, false},  // a file is no folder to walk through
        {"c0", LinkSafeReach::Reached, true},               // 40 links: the system's limit
        {"d0", LinkSafeReach::Unreachable, false},          // 41 links: one too many
        {"loop", LinkSafeReach::Unreachable, false},
        {"gone", LinkSafeReach::Unreachable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = base / c.path;
        const LinkSafePath walked = LinkSafePath::Walk(path, true);
        EXPECT_EQ(walked.Reach(), c.reach);
        EXPECT_EQ(walked.IsFolder(), c.folder);
        std::error_code error;
        EXPECT_EQ(walked.IsFolder(), fs::is_directory(path, error));
    }
}

TEST_F(LinkSafePathWalk, AListedFolderGivesEachEntrysKindRootsLinksFollowed) {
    const LinkSafePath walked = LinkSafePath::Walk(base / "a" / "rel", true);
    LinkSafeFolder folder;
    ASSERT_TRUE(folder.Open(walked));
    std::map<std::string, LinkSafeEntryKind> kinds;
    while (const auto entry = folder.Next()) {
        kinds[entry->name] = entry->kind;
        if (entry->name == "f.txt") {
            EXPECT_EQ(entry->size, 3u);
        }
    }
    const std::map<std::string, LinkSafeEntryKind> expected = {
        {"f.txt", LinkSafeEntryKind::File}, {"pipe", LinkSafeEntryKind::Other},  {"inner", LinkSafeEntryKind::Folder},
        {"up", LinkSafeEntryKind::Folder},  {"far", LinkSafeEntryKind::Unknown},  // 42 links from the listed folder
    };
    EXPECT_EQ(kinds, expected);

    LinkSafeFolder notAFolder;
    EXPECT_FALSE(notAFolder.Open(LinkSafePath::Walk(base / "target" / "f.txt", true)));
    EXPECT_FALSE(notAFolder.Open(LinkSafePath::Walk(base / "gone", true)));
    EXPECT_FALSE(notAFolder.Next().has_value());
}

}  // namespace
