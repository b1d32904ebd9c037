#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/Base64Coder.h"
#include "Base/Common/Security/FileHash.h"
#include "Base/Common/Security/RandomGenerator.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Common;

TEST(EncodersTest, Base64KnownVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors{
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        EXPECT_EQ(Base64Decode(encoded), plain);
    }
}

TEST(EncodersTest, Base64DecodeStopsAtPaddingOrForeignCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Zm9v=Zm9v", "foo"}, {"Zm9", "fo"},           {"Zm9vY", "foo"}, {"Zm9v\nYmFy", "foo"},
        {"Zm9v YmFy", "foo"}, {"Zm9v\xc3\xa9", "foo"}, {"=Zm9v", ""},    {"Zg", "f"},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64Decode(text), bytes) << text;
    const auto bytes = Base64Coder::DecodeBytes("  Zm9v\n\tYm Fy \n");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "foobar");
}

TEST(EncodersTest, Base64CoderStringsAndIntegers) {
    const auto strings = Base64Coder::DecodeStringBytes(Base64Encode(std::string("ab\0\0cd", 6)));
    EXPECT_EQ(strings, (std::vector<std::string>{"ab", "", "cd"}));
    EXPECT_EQ(Base64Coder::DecodeStringBytes(Base64Encode(std::string("ab\0", 3))), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(Base64Coder::DecodeInteger("AAQ="), 1024);
    EXPECT_EQ(Base64Coder::DecodeInteger(Base64Encode(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9))),
              0x0807060504030201);
    EXPECT_EQ(Base64Coder::DecodeInteger(""), 0);
}

TEST(EncodersTest, FileHashIsMd5) {
    Korvel::Testing::TestRoot root;
    Logger::GetInstance()->SetLogFileName();
    Korvel::Testing::WriteFile(root.Root() / "empty", "");
    Korvel::Testing::WriteFile(root.Root() / "abc", "abc");
    std::string big(3000, 'a');
    Korvel::Testing::WriteFile(root.Root() / "big", big);
    EXPECT_EQ(*FileHash(root.Root() / "empty", FileHash::MD5).Get(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(*FileHash(root.Root() / "abc", FileHash::MD5).Get(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(*FileHash(root.Root() / "big", FileHash::MD5).Get(), "6ca003d00c9bb4569a4a27d751db7a89");
    EXPECT_EQ(FileHash(root.Root() / "absent", FileHash::MD5).Get(), nullptr);
    EXPECT_EQ(FileHash(root.Root(), FileHash::MD5).Get(), nullptr);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Unable to open file in hash calculation").size(), 2u);
}

TEST(EncodersTest, RandomGeneratorGivesTheCountAsked) {
    Korvel::Testing::TestRoot root;
    const RandomGenerator random;
    EXPECT_EQ(random(0).size(), 0u);
    const auto a = random(255);
    const auto b = random(255);
    EXPECT_EQ(a.size(), 255u);
    EXPECT_NE(a, b);
}

}  // namespace
