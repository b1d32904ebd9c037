// Files of a folder by last write time.
#include "Base/Common/Util/FileLister.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

namespace {

namespace bfs = boost::filesystem;
using Korvel::Common::IO::FileSystem::FileLister;

TEST(FileLister, MatchingFilesOldestFirstWithoutSubfolders) {
    Korvel::Testing::TestRoot root;
    const bfs::path folder = (root.Root() / "out").string();
    const std::time_t base = 1700000000;
    const struct {
        const char* name;
        std::time_t time;
    } files[] = {{"b.jsontabulo", base + 20},
                 {"a.jsontabulo", base + 30},
                 {"c.jsontabulo", base + 10},
                 {"other.txt", base},
                 {"sub/d.jsontabulo", base - 100}};
    for (const auto& file : files) {
        Korvel::Testing::WriteFile((folder / file.name).string(), "x");
        bfs::last_write_time(folder / file.name, file.time);
    }
    const auto test = [](const bfs::path& path) { return path.extension() == ".jsontabulo"; };
    EXPECT_EQ(FileLister::ListFilesSortedByDateIf(folder, true, test),
              (std::vector<bfs::path>{folder / "c.jsontabulo", folder / "b.jsontabulo", folder / "a.jsontabulo"}));
    EXPECT_EQ(FileLister::ListFilesSortedByDateIf(folder, false, test),
              (std::vector<bfs::path>{folder / "a.jsontabulo", folder / "b.jsontabulo", folder / "c.jsontabulo"}));
    EXPECT_TRUE(FileLister::ListFilesSortedByDateIf(folder / "missing", true, test).empty());
    EXPECT_TRUE(FileLister::ListFilesSortedByDateIf(folder / "other.txt", true, test).empty());
}

}  // namespace
