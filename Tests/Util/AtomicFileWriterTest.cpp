#include "Base/Common/Util/AtomicFileWriter.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Korvel::Testing;
namespace fs = std::filesystem;

namespace {

std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

constexpr auto OWNER = fs::perms::owner_read | fs::perms::owner_write;

TEST(AtomicFileWriter, ReplacesTheTargetWholeWithItsOwnMode) {
    TestRoot root;
    const auto folder = root.Root() / "files";
    fs::create_directories(folder);
    const auto target = folder / "agent.config";
    std::ofstream(target) << "old content that is longer";
    fs::permissions(target, fs::perms::all);

    const std::string bytes("new\0bytes", 9);
    std::string error;
    ASSERT_TRUE(Korvel::Common::WriteFileAtomically(target, bytes, OWNER, &error)) << error;
    EXPECT_EQ(Content(target), bytes);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, OWNER);
    EXPECT_EQ(Entries(folder), 1u);  // no temporary file left

    // A link at the target is replaced, never followed: the file it named keeps its bytes.
    const auto other = folder / "other";
    std::ofstream(other) << "must stay";
    fs::remove(target);
    fs::create_symlink(other, target);
    ASSERT_TRUE(Korvel::Common::WriteFileAtomically(target, "linked", OWNER, &error)) << error;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Content(target), "linked");
    EXPECT_EQ(Content(other), "must stay");
}

TEST(AtomicFileWriter, AFailedWriteLeavesTheTargetAsItWas) {
    TestRoot root;
    const auto folder = root.Root() / "files";
    fs::create_directories(folder / "busy" / "child");
    struct Case {
        const char* name;
        fs::path target;
    } const cases[] = {
        {"missing folder", folder / "missing" / "agent.config"},
        {"a non-empty folder at the target", folder / "busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Korvel::Common::WriteFileAtomically(c.target, "bytes", OWNER, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fs::is_directory(folder / "busy" / "child"));
    EXPECT_EQ(Entries(folder), 1u);
}

}  // namespace
