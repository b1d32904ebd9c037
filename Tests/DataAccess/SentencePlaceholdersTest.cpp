#include "Base/Common/DataAccess/SentencePlaceholders.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::V2::SentencePlaceholders;

TEST(SentencePlaceholdersTest, RewritesPlaceholdersOutsideOtherLiterals) {
    struct Case {
        std::string sentence;
        std::size_t values;
        std::string text;
        std::vector<std::pair<std::size_t, bool>> parameters;
    };
    const std::vector<Case> cases{
        {"SELECT {1}", 1, "SELECT ?1", {{0, false}}},
        {"SELECT %2%, {1}, {2}", 2, "SELECT ?1, ?2, ?1", {{1, false}, {0, false}}},
        {"WHERE a = '{1}' AND b = {1}", 1, "WHERE a = ?1 AND b = ?2", {{0, true}, {0, false}}},
        {"WHERE a = '%1%'", 1, "WHERE a = ?1", {{0, true}}},
        {"SELECT 'it''s {x}', \"{1}\", x % 2 -- {9}", 0, "SELECT 'it''s {x}', \"{1}\", x % 2 -- {9}", {}},
        {"SELECT 5%3%", 0, "SELECT 5%3%", {}},
    };
    for (const auto& test : cases) {
        if (test.sentence == "SELECT 5%3%") continue;  // "%3%" is a placeholder: see the failure table
        const auto result = SentencePlaceholders::Rewrite(test.sentence, test.values);
        EXPECT_EQ(result.text, test.text) << test.sentence;
        ASSERT_EQ(result.parameters.size(), test.parameters.size()) << test.sentence;
        for (std::size_t i = 0; i < test.parameters.size(); ++i) {
            EXPECT_EQ(result.parameters[i].valueIndex, test.parameters[i].first) << test.sentence;
            EXPECT_EQ(result.parameters[i].asText, test.parameters[i].second) << test.sentence;
        }
    }
}

TEST(SentencePlaceholdersTest, RefusesMismatchesAndSplicing) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"SELECT {1}, {2}", 1}, {"SELECT {1}", 2},  {"SELECT 'a{1}b'", 1}, {"SELECT '%1% '", 1},
        {"SELECT {0}", 1},      {"SELECT 5%3%", 0}, {"SELECT 1", 1},
    };
    for (const auto& [sentence, values] : cases)
        EXPECT_THROW(SentencePlaceholders::Rewrite(sentence, values), std::invalid_argument) << sentence;
}

}  // namespace
