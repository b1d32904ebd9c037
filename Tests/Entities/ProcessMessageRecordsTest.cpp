#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Entities/SendLogsTaskResult.h"
#include "Base/Common/Security/Base64.h"

#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace {

using namespace Korvel::Common;
using boost::property_tree::ptree;

std::vector<std::string> Keys(const ptree& tree) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree) keys.push_back(key);
    return keys;
}

TEST(ProcessMessageRecordsTest, RequestTreeAndLogText) {
    ProcessMessageRequest request;
    request.actionCode = 4;
    request.message = "x";
    const ptree tree = request;
    EXPECT_EQ(CompactJson(tree), R"({"actionCode":"4","applicationCode":"0","message":"eA=="})");
    EXPECT_EQ(static_cast<std::string>(request), " ActionCode:4 ApplicationCode:0 Message:x");

    request.guid = "G-1";
    request.applicationCode = 8;
    request.message = wxString::FromUTF8("{\"r\":\"\xc3\xa9\"}");
    const ptree withGuid = request;
    EXPECT_EQ(Keys(withGuid), (std::vector<std::string>{"actionCode", "applicationCode", "message", "guid"}));
    EXPECT_EQ(Base64Decode(withGuid.get<std::string>("message")), "{\"r\":\"\xc3\xa9\"}");
    EXPECT_EQ(static_cast<std::string>(request),
              " ActionCode:4 ApplicationCode:8 Message:{\"r\":\"\xc3\xa9\"} GUID:G-1");

    request.message.clear();
    const ptree empty = request;
    EXPECT_EQ(empty.get<std::string>("message"), "");
}

TEST(ProcessMessageRecordsTest, ReplyReading) {
    ProcessMessageResponse response;
    response = ptree();
    EXPECT_EQ(response.result, 4294967295u);
    EXPECT_TRUE(response.message.empty());

    ptree tree;
    tree.put("result", "0");
    tree.put("message", Base64Encode("[\"t\xc3\xa9\"]"));
    response = tree;
    EXPECT_EQ(response.result, 0u);
    EXPECT_EQ(response.message, wxString::FromUTF8("[\"t\xc3\xa9\"]"));

    tree.put("result", "abc");
    tree.put("message", Base64Encode("\xe9t\xe9"));  // not UTF-8: one character per byte
    response = tree;
    EXPECT_EQ(response.result, 4294967295u);
    ASSERT_EQ(response.message.length(), 3u);
    EXPECT_EQ(static_cast<int>(response.message[0].GetValue()), 0xE9);
}

TEST(ProcessMessageRecordsTest, SendLogsTaskResultPayload) {
    SendLogsTaskResult result;
    result.taskId = 7;
    result.status = 2;
    result.requestId = "r1";
    std::ostringstream out;
    out << result;
    EXPECT_EQ(out.str(), R"({"taskid":"7","status":"2","response":"","requestid":"r1"})");
}

}  // namespace
