#include "Base/Common/IO/HTTP/HttpContentDispositionProcessor.h"
#include "Tests/IO/IoTestHelpers.h"

#include <gtest/gtest.h>

using Korvel::Common::IO::HTTP::HttpContentDispositionProcessor;
using namespace Korvel::Testing;

TEST(ContentDisposition, NamesAndSizes) {
    struct Case {
        const char* header;
        std::optional<std::string> name;
        std::optional<std::uint64_t> size;
    };
    const Case cases[] = {
        {R"(attachment; filename="report.pdf"; size=1024)", "report.pdf", 1024},
        {"attachment; filename= report.pdf ;size=77", "report.pdf", 77},
        {"attachment; filename=;size=3", "", 3},
        {"attachment; size=12kb", std::nullopt, 12},
        {"attachment; size=abc", std::nullopt, std::nullopt},
        {"attachment; size=-5", std::nullopt, std::nullopt},
        {"attachment; size=", std::nullopt, std::nullopt},
        {R"(attachment; filename="a;b.pkg")", "a", std::nullopt},
        {"attachment; filesize=9", std::nullopt, 9},  // plain text search, not whole words
    };
    TestRoot root;
    for (const auto& c : cases) {
        EXPECT_EQ(HttpContentDispositionProcessor::GetFileName(c.header), c.name) << c.header;
        EXPECT_EQ(HttpContentDispositionProcessor::GetFileSize(c.header), c.size) << c.header;
    }
}

TEST(ContentDisposition, SizeTexts) {
    struct Case {
        const char* size;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {"+12", 12},
        {" 12 ", 12},
        {"\"12\"", 12},
        {"007", 7},
        {"12kb", 12},
        {"12 34", 12},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},  // past 64 bits
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"-1", std::nullopt},  // would wrap to a huge size
        {"-0", std::nullopt},
        {"0x10", 0},
        {"kb", std::nullopt},
        {"", std::nullopt},
    };
    TestRoot root;
    for (const auto& c : cases) {
        const std::string header = std::string("attachment; filename=a.pkg; size=") + c.size;
        EXPECT_EQ(HttpContentDispositionProcessor::GetFileSize(header), c.expected) << header;
    }
}

TEST(ContentDisposition, MissingParameterIsLogged) {
    TestRoot root;
    LogAtLevel("4");
    EXPECT_FALSE(HttpContentDispositionProcessor::GetFileSize("attachment; filename=x"));
    EXPECT_EQ(CountLog(root, "Content disposition does not have size=: attachment; filename=x"), 1u);
}

TEST(ContentDisposition, EncodedNames) {
    TestRoot root;
    // "Résumé.pkg" in UTF-8, Base64.
    EXPECT_EQ(HttpContentDispositionProcessor::GetReadableFilename("=?utf-8?B?UsOpc3Vtw6kucGtn?="), "R__sum__.pkg");
    EXPECT_EQ(HttpContentDispositionProcessor::GetReadableFilename("=?utf-8?Q?c2V0dXAucGtn?="), "setup.pkg");
    EXPECT_EQ(HttpContentDispositionProcessor::GetReadableFilename("plain"), "");
    EXPECT_EQ(HttpContentDispositionProcessor::GetReadableFilename("=?utf-8?B?="), "");
}
