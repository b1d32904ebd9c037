#pragma once

// The rules every IDataBase implementation must keep, as a typed test suite. An implementation's
// test file instantiates it with a factory type: constructed from a TestRoot, it holds
// `std::shared_ptr<Korvel::Common::IDataBase> database`, open and empty.
#include "Base/Common/DataAccess/IDataBase.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace Korvel::Testing {

template <typename Factory>
class IDataBaseContract : public ::testing::Test {
protected:
    using DB = Korvel::Common::IDataBase;

    IDataBaseContract() {
        DB::TableDefinition definition("NAMES");
        definition.columns = {
            {"id", DB::DbType::Integer, false}, {"name", DB::DbType::Text, false}, {"value", DB::DbType::Text, true}};
        DB::ConstraintDefinition primary{"id", DB::ConstraintType::PrimaryKey, "", {"id"}, {}};
        DB::ConstraintDefinition unique{"name", DB::ConstraintType::Unique, "", {"name"}, {}};
        definition.constraints = {primary, unique};
        EXPECT_TRUE(db().CreateTable(definition));

        DB::TableDefinition child("ITEMS");
        child.columns = {{"id", DB::DbType::Integer, false},
                         {"owner", DB::DbType::Integer, false},
                         {"label", DB::DbType::Text, false}};
        child.constraints = {{"id", DB::ConstraintType::PrimaryKey, "", {"id"}, {}},
                             {"FK_ITEMS_owner", DB::ConstraintType::ForeignKey, "NAMES", {"owner"}, {"id"}}};
        EXPECT_TRUE(db().CreateTable(child));
    }

    DB& db() { return *factory.database; }

    bool Put(const std::string& name, const std::string& value, std::uint64_t* rowId = nullptr) {
        return db().Set("NAMES", {{"name", name}, {"value", value}}, std::nullopt, rowId);
    }

    static DB::DbCondition NameIs(const std::string& name) { return {"name", DB::DbCondition::Equal, name}; }

    std::string ValueOf(const std::string& name) {
        const auto result = db().Get("NAMES", NameIs(name), std::nullopt, 0);
        if (!result) return "<none>";
        return std::get<std::string>(result->rows.at(0).at(2));
    }

    std::uint64_t IdOf(const std::string& name) {
        const auto result = db().Get("NAMES", NameIs(name), std::nullopt, 0);
        return result ? std::get<std::uint64_t>(result->rows.at(0).at(0)) : 0;
    }

    static std::vector<DB::TransactionItem> Items(std::vector<std::pair<std::string, DB::DbValueMap>> entries) {
        std::vector<DB::TransactionItem> items;
        for (auto& [table, values] : entries)
            items.emplace_back(table, std::make_unique<DB::DbValueMap>(std::move(values)));
        return items;
    }

    TestRoot root;
    Factory factory{root};
};

TYPED_TEST_SUITE_P(IDataBaseContract);

TYPED_TEST_P(IDataBaseContract, GetGivesNullForNoRowAndHonoursLimitAndOrder) {
    using DB = Korvel::Common::IDataBase;
    EXPECT_EQ(this->db().Get("NAMES", std::nullopt, std::nullopt, 0), nullptr);
    for (const char* name : {"b", "c", "a"}) ASSERT_TRUE(this->Put(name, std::string("v") + name));

    const auto all = this->db().Get("NAMES", std::nullopt, std::nullopt, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->rows.size(), 3u);
    ASSERT_EQ(all->columns.size(), 3u);
    EXPECT_EQ(all->columns[1].name, "name");
    EXPECT_EQ(all->columns[1].type, DB::DbType::Text);
    EXPECT_EQ(all->columns[0].type, DB::DbType::Integer);

    const auto one = this->db().Get("NAMES", std::nullopt, DB::Ordering{{{"name", false}}}, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->rows.size(), 1u);
    EXPECT_EQ(one->rows[0][1], DB::DbValue(std::string("c")));

    const auto either = this->db().Get("NAMES", {this->NameIs("a"), this->NameIs("b")}, DB::DbLogicalExpresion::Or,
                                       DB::Ordering{{{"name", true}}}, 0);
    ASSERT_NE(either, nullptr);
    ASSERT_EQ(either->rows.size(), 2u);
    EXPECT_EQ(either->rows[0][1], DB::DbValue(std::string("a")));
    EXPECT_EQ(either->rows[1][1], DB::DbValue(std::string("b")));
    EXPECT_EQ(
        this->db().Get("NAMES", {this->NameIs("a"), this->NameIs("b")}, DB::DbLogicalExpresion::And, std::nullopt, 0),
        nullptr);

    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 3u);
    EXPECT_EQ(this->db().Count("NAMES", this->NameIs("a"), std::nullopt, 0), 1u);
    EXPECT_EQ(this->db().Count("MISSING_TABLE", std::nullopt, std::nullopt, 0), 0u);
}

TYPED_TEST_P(IDataBaseContract, SetWithoutConditionReplacesTheRowOfTheSameKey) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    ASSERT_TRUE(this->Put("k", "one", &first));
    ASSERT_TRUE(this->Put("k", "two", &second));
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 1u);
    EXPECT_EQ(this->ValueOf("k"), "two");
    EXPECT_NE(first, second);
    EXPECT_EQ(this->IdOf("k"), second);
}

TYPED_TEST_P(IDataBaseContract, SetWithAConditionUpdatesTheMatchingRows) {
    using DB = Korvel::Common::IDataBase;
    ASSERT_TRUE(this->Put("a", "1"));
    ASSERT_TRUE(this->Put("b", "2"));
    ASSERT_TRUE(this->db().Set("NAMES", {{"value", std::string("changed")}}, this->NameIs("b"), nullptr));
    EXPECT_EQ(this->ValueOf("a"), "1");
    EXPECT_EQ(this->ValueOf("b"), "changed");
    ASSERT_TRUE(this->db().Set("NAMES", {{"value", std::string("all")}},
                               DB::DbCondition{"id", DB::DbCondition::GreaterOrEqual, std::uint64_t{0}}, nullptr));
    EXPECT_EQ(this->ValueOf("a"), "all");
    EXPECT_EQ(this->ValueOf("b"), "all");
}

TYPED_TEST_P(IDataBaseContract, CreateTableKeepsAnExistingTable) {
    using DB = Korvel::Common::IDataBase;
    ASSERT_TRUE(this->Put("kept", "yes"));
    DB::TableDefinition other("NAMES");
    other.columns = {{"something", DB::DbType::Integer, true}};
    EXPECT_TRUE(this->db().CreateTable(other));
    EXPECT_EQ(this->ValueOf("kept"), "yes");
    EXPECT_TRUE(this->db().VerifyIfExistsTable("NAMES"));
    EXPECT_FALSE(this->db().VerifyIfExistsTable("NO_SUCH_TABLE"));
}

TYPED_TEST_P(IDataBaseContract, QuotesAndSqlInValuesStayValues) {
    const std::vector<std::string> texts{"it's", "x'); DROP TABLE NAMES;--", "a'b\"; DROP TABLE NAMES;--",
                                         "%' OR '1'='1", "line\nfeed"};
    for (const auto& text : texts) ASSERT_TRUE(this->Put(text, text));
    for (const auto& text : texts) EXPECT_EQ(this->ValueOf(text), text);
    EXPECT_TRUE(this->db().VerifyIfExistsTable("NAMES"));
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), texts.size());
}

TYPED_TEST_P(IDataBaseContract, DeleteAndTruncateRemoveRows) {
    ASSERT_TRUE(this->Put("a", "1"));
    ASSERT_TRUE(this->Put("b", "2"));
    ASSERT_TRUE(this->Put("c", "3"));
    EXPECT_TRUE(this->db().Delete("NAMES", this->NameIs("a")));
    EXPECT_TRUE(this->db().Delete("NAMES", this->NameIs("missing")));
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 2u);
    EXPECT_TRUE(this->db().TruncateTable("NAMES"));
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 0u);
    ASSERT_TRUE(this->Put("d", "4"));
    EXPECT_TRUE(this->db().Delete("NAMES", std::nullopt));
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 0u);
}

TYPED_TEST_P(IDataBaseContract, EmptyNamesAreRefused) {
    using DB = Korvel::Common::IDataBase;
    EXPECT_FALSE(this->db().CreateTable(DB::TableDefinition("")));
    EXPECT_FALSE(this->db().Set("", {{"name", std::string("x")}}, std::nullopt, nullptr));
    EXPECT_EQ(this->db().Get("", std::nullopt, std::nullopt, 0), nullptr);
    EXPECT_FALSE(this->db().Delete("", std::nullopt));
    EXPECT_FALSE(this->db().VerifyIfExistsTable(""));
    EXPECT_FALSE(this->db().TruncateTable(""));
    EXPECT_FALSE(this->db().CreateView("", "SELECT 1"));
    EXPECT_FALSE(this->db().CreateView("V", ""));
    DB::TableDefinition badConstraint("BAD");
    badConstraint.columns = {{"x", DB::DbType::Integer, false}};
    badConstraint.constraints = {{"x", static_cast<DB::ConstraintType>(7), "", {"x"}, {}}};
    EXPECT_FALSE(this->db().CreateTable(badConstraint));
    EXPECT_FALSE(this->db().VerifyIfExistsTable("BAD"));
}

TYPED_TEST_P(IDataBaseContract, TransactionalSetResolvesRowIdsOfEarlierItems) {
    using DB = Korvel::Common::IDataBase;
    auto items =
        this->Items({{"NAMES", {{"name", std::string("owner")}, {"value", std::string("v")}}},
                     {"ITEMS", {{"owner", DB::DbLastInsertedOnTransaction{"NAMES"}}, {"label", std::string("x")}}}});
    ASSERT_TRUE(this->db().Set(items));
    const std::uint64_t owner = this->IdOf("owner");
    ASSERT_NE(owner, 0u);
    auto rows = this->db().Get("ITEMS", std::nullopt, std::nullopt, 0);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->rows[0][1], DB::DbValue(owner));

    // An item equal to an existing row writes nothing and lends that row's id.
    ASSERT_TRUE(this->Put("later", "w"));
    items =
        this->Items({{"NAMES", {{"name", std::string("owner")}, {"value", std::string("v")}}},
                     {"ITEMS", {{"owner", DB::DbLastInsertedOnTransaction{"NAMES"}}, {"label", std::string("y")}}}});
    ASSERT_TRUE(this->db().Set(items));
    EXPECT_EQ(this->IdOf("owner"), owner);
    EXPECT_EQ(this->db().Count("ITEMS", DB::DbCondition{"owner", DB::DbCondition::Equal, owner}, std::nullopt, 0), 2u);
}

TYPED_TEST_P(IDataBaseContract, AFailingItemRollsBackTheWholeCall) {
    using DB = Korvel::Common::IDataBase;
    auto items =
        this->Items({{"NAMES", {{"name", std::string("first")}, {"value", std::string("v")}}},
                     {"ITEMS", {{"owner", DB::DbLastInsertedOnTransaction{"OTHER"}}, {"label", std::string("x")}}}});
    EXPECT_FALSE(this->db().Set(items));
    items = this->Items({{"NAMES", {{"name", std::string("second")}, {"value", std::string("v")}}},
                         {"NO_SUCH_TABLE", {{"x", std::string("y")}}}});
    EXPECT_FALSE(this->db().Set(items));
    items = this->Items({{"NAMES", {{"name", std::string("third")}, {"value", std::string("v")}}},
                         {"ITEMS", {{"owner", std::uint64_t{999}}, {"label", std::string("no owner")}}}});
    EXPECT_EQ(this->db().InsertOnly(items), nullptr);
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 0u);
    EXPECT_EQ(this->db().Count("ITEMS", std::nullopt, std::nullopt, 0), 0u);
}

TYPED_TEST_P(IDataBaseContract, InsertOnlyAndTransactionalDelete) {
    using DB = Korvel::Common::IDataBase;
    auto items = this->Items({{"NAMES", {{"name", std::string("a")}, {"value", std::string("1")}}},
                              {"NAMES", {{"name", std::string("b")}, {"value", std::string("2")}}}});
    const auto ids = this->db().InsertOnly(items);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->size(), 2u);
    EXPECT_EQ((*ids)[0], this->IdOf("a"));
    EXPECT_EQ((*ids)[1], this->IdOf("b"));

    std::vector<DB::TransactionItem> deletions;
    deletions.emplace_back("NAMES", nullptr, std::make_unique<DB::DbCondition>(this->NameIs("a")));
    deletions.emplace_back("NAMES", nullptr, std::make_unique<DB::DbCondition>(this->NameIs("b")));
    EXPECT_TRUE(this->db().Delete(deletions));
    EXPECT_EQ(this->db().Count("NAMES", std::nullopt, std::nullopt, 0), 0u);
}

REGISTER_TYPED_TEST_SUITE_P(IDataBaseContract, GetGivesNullForNoRowAndHonoursLimitAndOrder,
                            SetWithoutConditionReplacesTheRowOfTheSameKey, SetWithAConditionUpdatesTheMatchingRows,
                            CreateTableKeepsAnExistingTable, QuotesAndSqlInValuesStayValues,
                            DeleteAndTruncateRemoveRows, EmptyNamesAreRefused,
                            TransactionalSetResolvesRowIdsOfEarlierItems, AFailingItemRollsBackTheWholeCall,
                            InsertOnlyAndTransactionalDelete);

}  // namespace Korvel::Testing
