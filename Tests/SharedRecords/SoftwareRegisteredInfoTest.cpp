#include "Base/Common/Entities/SoftwareRegisteredInfo.h"
#include "Tests/Support/TestData.h"

#include <gtest/gtest.h>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

using Korvel::Common::SoftwareRegisteredInfo;
using Korvel::Testing::ParseJson;

namespace {

const char* FULL = R"({"patch":"1","name":"Demo \"App\"","uninstallString":"sudo rm -rf \"/Applications/Demo.app\"",
  "date":"1500","version":"1.2","manufacturer":"Maker","size":"4096","productCode":"pc","serial":"sn",
  "sourcePath":"/Applications/Demo.app","installPath":"ip","company":"Maker","owner":"o","userKey":"uk",
  "softwareKey":"Mac-/Applications/Demo.app--1.2","helpPath":"hp","supportPath":"sp","updatePath":"up",
  "systemComponent":"false"})";

TEST(SoftwareRegisteredInfo, ReadsTreeAndWritesJson) {
    const SoftwareRegisteredInfo record(ParseJson(FULL));
    EXPECT_TRUE(record.patch);
    EXPECT_EQ(record.date.time_since_epoch(), std::chrono::milliseconds(1500));
    EXPECT_EQ(record.size, 4096);
    const json::JSON value = record;
    ASSERT_EQ(value.JSONType(), json::JSON::Class::Object);
    EXPECT_EQ(value.size(), 19u);
    const auto& members = value.ObjectRange();
    EXPECT_EQ(members.at("date").JSONType(), json::JSON::Class::Integral);
    EXPECT_EQ(members.at("date").ToInt(), 1500);
    EXPECT_EQ(members.at("size").ToInt(), 4096);
    EXPECT_EQ(members.at("patch").JSONType(), json::JSON::Class::Boolean);
    EXPECT_TRUE(members.at("patch").ToBool());
    EXPECT_FALSE(members.at("systemComponent").ToBool());
    EXPECT_NE(value.strUgly().find("\"date\":1500"), std::string::npos);

    // Every text field comes back unchanged through the JSON form.
    const auto back = ParseJson(value.strUgly());
    for (const char* key :
         {"name", "uninstallString", "version", "manufacturer", "productCode", "serial", "sourcePath", "installPath",
          "company", "owner", "userKey", "softwareKey", "helpPath", "supportPath", "updatePath"})
        EXPECT_EQ(back.get<std::string>(key), ParseJson(FULL).get<std::string>(key)) << key;
}

TEST(SoftwareRegisteredInfo, DefaultsAndNullForm) {
    const SoftwareRegisteredInfo record(ParseJson(R"({"name":"x","size":"abc","patch":"true"})"));
    EXPECT_EQ(record.size, 0);
    EXPECT_TRUE(record.patch);
    EXPECT_TRUE(static_cast<json::JSON>(record).IsNull());
    EXPECT_TRUE(static_cast<json::JSON>(SoftwareRegisteredInfo()).IsNull());
    const SoftwareRegisteredInfo sub(ParseJson(R"({"date":"1500.7"})"));
    EXPECT_EQ(sub.date, std::chrono::system_clock::time_point{});
}

TEST(SoftwareRegisteredInfo, EqualityIgnoresUserKey) {
    SoftwareRegisteredInfo a(ParseJson(FULL));
    SoftwareRegisteredInfo b = a;
    b.userKey = "other user";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.version = "2.0";
    EXPECT_TRUE(a.HasSameKey(b));
    EXPECT_TRUE(a != b);
    b = a;
    b.softwareKey += "x";
    EXPECT_FALSE(a.HasSameKey(b));
    EXPECT_TRUE(a != b);
    b = a;
    b.date += std::chrono::microseconds(1);
    EXPECT_TRUE(a != b);
}

}  // namespace
