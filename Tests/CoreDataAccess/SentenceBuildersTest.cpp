#include "CORE/DataAccess/Private/SentenceBuilders.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::CORE;
using DB = Korvel::Common::IDataBase;

TEST(SentenceBuildersTest, GoldenStatementTexts) {
    DB::TableDefinition table("T");
    table.columns = {{"id", DB::DbType::Integer, false}, {"note", DB::DbType::Text, true}};
    table.constraints = {{"id", DB::ConstraintType::PrimaryKey, "", {"id"}, {}},
                         {"note", DB::ConstraintType::Unique, "", {"note", "id"}, {}},
                         {"FK_T_P", DB::ConstraintType::ForeignKey, "P", {"id"}, {"pid"}}};
    const DB::DbCondition byName{"name", DB::DbCondition::Equal, std::string("x")};

    struct Case {
        std::optional<Sentence> sentence;
        std::string text;
        std::vector<DB::DbValue> values;
    };
    const std::vector<Case> cases{
        {GetSelectSentence("T", std::nullopt, std::nullopt, 0), "SELECT * FROM T" + std::string(3, ' ') + " ; ", {}},
        {GetSelectSentence("T", std::nullopt, std::nullopt, 1),
         "SELECT * FROM T"
         " "
         " "
         " "
         " LIMIT  1 ; ",
         {}},
        {GetSelectSentence("T", byName, DB::Ordering{{{"id", false}}}, 0),
         "SELECT * FROM T WHERE name = ? ORDER BY id DESC   ; ",
         {std::string("x")}},
        {GetSelectSentence("T", byName, DB::Ordering{{{"a", true}, {"b", false}}}, 0),
         "SELECT * FROM T WHERE name = ? ORDER BY a ASC  , b DESC   ; ",
         {std::string("x")}},
        {GetSelectSentence("T", {byName, {"id", DB::DbCondition::NotLike, std::uint64_t{2}}},
                           DB::DbLogicalExpresion::Or, std::nullopt, 0),
         "SELECT * FROM T WHERE  ( name = ? )  OR  ( id NOT LIKE ? )    ; ",
         {std::string("x"), std::uint64_t{2}}},
        {GetSelectRowIdSentence("T", {byName}, DB::DbLogicalExpresion::And),
         "SELECT rowid FROM T WHERE  ( name = ? )    LIMIT  1 ; ",
         {std::string("x")}},
        {GetSelectCountSentence("T", std::nullopt, std::nullopt, 0), "SELECT COUNT(*) FROM T    ; ", {}},
        {GetDeleteSentence("T", byName), "DELETE FROM T WHERE name = ? ; ", {std::string("x")}},
        {GetDeleteSentence("T", std::nullopt), "DELETE FROM T  ; ", {}},
        {GetTruncateSentence("T"), "DELETE FROM T ; ", {}},
        {GetInsertOrUpdateSentece("T", {{"b", std::uint64_t{2}}, {"a", std::string("t")}}, std::nullopt),
         " INSERT OR REPLACE INTO T (a , b ) VALUES ( ? , ? )  ; ",
         {std::string("t"), std::uint64_t{2}}},
        {GetInsertOrUpdateSentece("T", {{"b", std::uint64_t{2}}, {"a", std::string("t")}}, byName),
         " UPDATE OR REPLACE T SET a = ? , b = ? WHERE name = ? ; ",
         {std::string("t"), std::uint64_t{2}, std::string("x")}},
        {GetInsertOrUpdateSentece("T", {{"a", DB::DbLastInsertedOnTransaction{"P"}}}, std::nullopt),
         " INSERT OR REPLACE INTO T (a ) VALUES (  NOT SUPPORTED  )  ; ",
         {}},
        {GetInsertOrUpdateSentece("T", {{"a", DB::DbNull_t{}}}, std::nullopt),
         " INSERT OR REPLACE INTO T (a ) VALUES ( ? )  ; ",
         {DB::DbNull_t{}}},
        {GetTableCreationSentence(table),
         "CREATE TABLE IF NOT EXISTS T (  id INTEGER  NOT NULL  ,  note TEXT   ,  CONSTRAINT PK_T_id PRIMARY KEY ( id "
         ") "
         " ,  CONSTRAINT UK_T_note UNIQUE ( note ,  id )  ,  CONSTRAINT FK_T_P FOREIGN KEY ( id) REFERENCES P( pid)  "
         "); ",
         {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(cases[i].sentence.has_value()) << i;
        EXPECT_EQ(cases[i].sentence->text, cases[i].text) << i;
        EXPECT_EQ(cases[i].sentence->values, cases[i].values) << i;
    }
}

TEST(SentenceBuildersTest, WordTables) {
    const std::vector<std::string> conectors{" = ",      " <> ", " IS ", " < ",    " > ",
                                             " IS NOT ", " <= ", " >= ", " LIKE ", " NOT LIKE "};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ToString(static_cast<DB::DbCondition::ConectorType>(i)), conectors[i]);
    EXPECT_EQ(ToString(static_cast<DB::DbCondition::ConectorType>(10)), std::nullopt);
    EXPECT_EQ(ToString(DB::DbType::Integer), " INTEGER ");
    EXPECT_EQ(ToString(DB::DbType::Text), " TEXT ");
    EXPECT_EQ(ToString(DB::DbLogicalExpresion::And), " AND ");
    EXPECT_EQ(ToString(DB::DbLogicalExpresion::Or), " OR ");
}

TEST(SentenceBuildersTest, RefusesWhatWouldChangeTheStatement) {
    DB::TableDefinition weird("we\"ird");
    weird.columns = {{"x", DB::DbType::Integer, false}};
    DB::TableDefinition badColumn("T");
    badColumn.columns = {{"x INTEGER); DROP TABLE T;--", DB::DbType::Integer, false}};
    DB::TableDefinition badConstraint("T");
    badConstraint.columns = {{"x", DB::DbType::Integer, false}};
    badConstraint.constraints = {{"x", static_cast<DB::ConstraintType>(3), "", {"x"}, {}}};

    EXPECT_FALSE(GetTableCreationSentence(DB::TableDefinition("")));
    EXPECT_FALSE(GetTableCreationSentence(weird));
    EXPECT_FALSE(GetTableCreationSentence(badColumn));
    EXPECT_FALSE(GetTableCreationSentence(badConstraint));
    EXPECT_FALSE(GetSelectSentence("", std::nullopt, std::nullopt, 0));
    EXPECT_FALSE(GetSelectSentence("T", std::vector<DB::DbCondition>{}, DB::DbLogicalExpresion::And, std::nullopt, 0));
    EXPECT_FALSE(GetSelectRowIdSentence("T", {}, DB::DbLogicalExpresion::And));
    EXPECT_FALSE(
        GetSelectSentence("T", DB::DbCondition{"1=1 OR name", DB::DbCondition::Equal, std::string()}, std::nullopt, 0));
    EXPECT_FALSE(GetSelectSentence("T", std::nullopt, DB::Ordering{{{"id; DROP TABLE T", true}}}, 0));
    EXPECT_FALSE(GetInsertOrUpdateSentece("T", {{"a) VALUES (1); --", std::string()}}, std::nullopt));
    EXPECT_FALSE(GetTruncateSentence(""));
    EXPECT_FALSE(GetDeleteSentence("T WHERE 1", std::nullopt));
    EXPECT_TRUE(IsPlainIdentifier("_Agent_9"));
    EXPECT_FALSE(IsPlainIdentifier("9x"));
}

}  // namespace
