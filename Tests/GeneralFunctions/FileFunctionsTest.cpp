// Whole-file readers.
#include "Base/Common/Util/FileFunctions.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/optional/optional_io.hpp>

namespace {

TEST(FileFunctions, Readers) {
    Korvel::Testing::TestRoot root;
    const auto file = root.Root() / "two-lines.txt";
    Korvel::Testing::WriteFile(file, "first\nsecond\n");
    const auto unterminated = root.Root() / "unterminated.txt";
    Korvel::Testing::WriteFile(unterminated, "one\ntwo");
    const auto binary = root.Root() / "binary.bin";
    Korvel::Testing::WriteFile(binary, std::string("a\0b\r\n", 5));
    const boost::filesystem::path missing = (root.Root() / "missing").string();

    EXPECT_EQ(ReadTextFile(file.string(), ";"), "first;second;");
    EXPECT_EQ(ReadTextFile(unterminated.string(), ";"), "one;two;");
    EXPECT_EQ(ReadTextFile(missing, ";"), "");
    EXPECT_EQ(ReadTextFileVector(unterminated.string()), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(ReadTextFileVector(missing).empty());
    EXPECT_EQ(ReadFile(binary.string()), std::string("a\0b\r\n", 5));
    EXPECT_FALSE(ReadFile(missing));
    EXPECT_EQ(ReadFile((root.Root() / "empty").string()), boost::none);
    Korvel::Testing::WriteFile(root.Root() / "empty", "");
    EXPECT_EQ(ReadFile((root.Root() / "empty").string()), std::string());
}

}  // namespace
