#include "Base/Common/DataAccess/JSON.h"

#include <gtest/gtest.h>

namespace {

using json::JSON;
using Class = JSON::Class;

TEST(JSONValueTest, ConstructionAndAssignmentKinds) {
    EXPECT_EQ(JSON().JSONType(), Class::Null);
    EXPECT_EQ(JSON(nullptr).JSONType(), Class::Null);
    EXPECT_EQ(JSON("x").JSONType(), Class::String);
    EXPECT_EQ(JSON(std::string("x")).JSONType(), Class::String);
    EXPECT_EQ(JSON(5).JSONType(), Class::Integral);
    EXPECT_EQ(JSON(5u).JSONType(), Class::Integral);
    JSON value;
    value = true;
    EXPECT_EQ(value.JSONType(), Class::Boolean);
    value = 1.5f;
    EXPECT_EQ(value.JSONType(), Class::Floating);
    EXPECT_EQ(value.ToFloat(), 1.5);
    value = static_cast<unsigned char>(200);
    EXPECT_EQ(value.ToInt(), 200);
    value = 18446744073709551615ull;
    EXPECT_EQ(value.ToInt(), -1);
    value = "text";
    EXPECT_EQ(value.ToString(), "text");
    for (auto kind :
         {Class::Null, Class::Object, Class::Array, Class::String, Class::Floating, Class::Integral, Class::Boolean})
        EXPECT_EQ(JSON::Make(kind).JSONType(), kind);
    EXPECT_EQ(json::Array().JSONType(), Class::Array);
}

TEST(JSONValueTest, AccessReshapesTheValue) {
    JSON value = json::Array();
    value.append(1);
    value["key"];
    EXPECT_EQ(value.JSONType(), Class::Object);
    EXPECT_EQ(value.size(), 1u);
    EXPECT_TRUE(value["key"].IsNull());

    JSON array = json::Array();
    array[3] = "x";
    ASSERT_EQ(array.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(array.ArrayRange()[i].IsNull());

    JSON text("abc");
    text.SetType(Class::String);
    EXPECT_EQ(text.ToString(), "abc");
    text.SetType(Class::Integral);
    EXPECT_EQ(text.ToInt(), 0);
}

TEST(JSONValueTest, CopiesAreDeepAndMovesEmptyTheSource) {
    JSON value;
    value["a"]["b"] = 1;
    value["list"].append("x");
    JSON copy = value;
    copy["a"]["b"] = 2;
    EXPECT_EQ(value["a"]["b"].ToInt(), 1);

    JSON& self = value;
    value = self;
    EXPECT_EQ(value.strUgly(), "{\"a\":{\"b\":1},\"list\":[\"x\"]}");

    value = value["a"];  // assigning a part of itself
    EXPECT_EQ(value.strUgly(), "{\"b\":1}");

    JSON moved = std::move(copy);
    EXPECT_TRUE(copy.IsNull());
    JSON target;
    target = std::move(moved);
    EXPECT_TRUE(moved.IsNull());
    EXPECT_EQ(target["a"]["b"].ToInt(), 2);
}

TEST(JSONValueTest, TextAndBooleanReaders) {
    bool ok = true;
    EXPECT_EQ(JSON(12).ToString(ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(JSON("true").ToBool(ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(JSON(true).ToBool(ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(JSON("a\"b").ToString(ok), "a\\\"b");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(JSON::Make(Class::Object).IsNull());
    EXPECT_FALSE(JSON::Make(Class::Array).IsNull());
    EXPECT_FALSE(JSON::Make(Class::String).IsNull());
}

}  // namespace
