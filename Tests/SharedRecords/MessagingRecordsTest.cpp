#include "Base/Common/Entities/DiagnosisTypeSerializer.h"
#include "Base/Common/Entities/GatewayInfo.h"
#include "Base/Common/Entities/OperatingSystemType.h"
#include "Base/Common/Entities/QuestionDialogInfo.h"
#include "Base/Common/Entities/RemoteMessagingInfo.h"
#include "Base/Common/Entities/SurveyResponseInfo.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestData.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace Korvel::Common;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ParseJson;

namespace {

TEST(RemoteMessagingInfo, PrintsMetaDataBeforeType) {
    RemoteMessagingInfo info;
    info.type = 1;
    info.metaData = "M";
    EXPECT_EQ(info.ConvertToJson().dump(), R"({"metaData":"M","type":1})");
    EXPECT_EQ(RemoteMessagingInfo::Deserialize(info.ConvertToJson()), info);
    info.type = -3;
    EXPECT_EQ(RemoteMessagingInfo::Deserialize(info.ConvertToJson()).type, -3);
}

TEST(RemoteMessagingInfo, MissingAndWrongMembers) {
    Korvel::Testing::TestRoot root;
    Logger::GetInstance()->SetLogFileName();
    const auto onlyType = RemoteMessagingInfo::Deserialize(nlohmann::json{{"type", 2}});
    EXPECT_EQ(onlyType.type, 2);
    EXPECT_EQ(onlyType.metaData, "");
    ASSERT_EQ(FindLogLines(root.LogFile(), "Json does not contains MetaData").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Json does not contains MetaData")[0].level, "WRN");

    const auto wrong = RemoteMessagingInfo::Deserialize(
        nlohmann::json{{"metaData", "HostName=h;SharedAccessKey=secret;DeviceId=d"}, {"type", "2"}});
    EXPECT_EQ(wrong.type, 0);
    EXPECT_EQ(wrong.metaData, "HostName=h;SharedAccessKey=secret;DeviceId=d");
    const auto errors = FindLogLines(root.LogFile(), "It is not posible to deserialize ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "ERR");
    EXPECT_NE(errors[0].message.find("SharedAccessKey=****"), std::string::npos);
    EXPECT_EQ(Korvel::Testing::ReadFile(root.LogFile()).find("secret"), std::string::npos);

    const auto notObject = RemoteMessagingInfo::Deserialize(nlohmann::json::array());
    EXPECT_EQ(notObject, RemoteMessagingInfo());
    EXPECT_EQ(FindLogLines(root.LogFile(), "Json does not contains Type").size(), 1u);
}

TEST(OperatingSystemType, Tables) {
    EXPECT_EQ(OperatingSystemType::FromString("Workstation"), OperatingSystemType::Workstation);
    EXPECT_EQ(OperatingSystemType::FromString("Laptop"), OperatingSystemType::Laptop);
    EXPECT_EQ(OperatingSystemType::FromString("Server"), OperatingSystemType::Server);
    EXPECT_EQ(OperatingSystemType::FromString("laptop"), OperatingSystemType::Unknown);
    EXPECT_EQ(OperatingSystemType::FromString("Unknown"), OperatingSystemType::Unknown);
    EXPECT_EQ(OperatingSystemType::ToString(OperatingSystemType::Unknown), "Unknown");
    EXPECT_EQ(OperatingSystemType::ToString(OperatingSystemType::Server), "Server");
    EXPECT_EQ(OperatingSystemType::ToString(static_cast<OperatingSystemType::Types>(5)), "");
    EXPECT_EQ(OPERATING_SYSTEM_TYPES_MAP.size(), 3u);

    const DiagnosisTypeSerializer diagnosis;
    EXPECT_EQ(diagnosis.StringToDiagnosisType("LogsRequest"), 0);
    EXPECT_EQ(diagnosis.StringToDiagnosisType("DiagnosisRequest"), 1);
    EXPECT_EQ(diagnosis.StringToDiagnosisType("DataBaseLocalRequest"), 2);
    EXPECT_EQ(diagnosis.StringToDiagnosisType("logsrequest"), 3);
}

TEST(GatewayInfo, MissingKeysTakeTheReadDefaults) {
    const GatewayInfo fresh;
    EXPECT_FALSE(fresh.security);
    EXPECT_EQ(fresh.position, 0);

    GatewayInfo gateway;
    gateway.name = "old";
    gateway = ParseJson(R"({"address":"gw.example.test","port":8443})");
    EXPECT_EQ(gateway.address, "gw.example.test");
    EXPECT_EQ(gateway.port, 8443);
    EXPECT_TRUE(gateway.security);
    EXPECT_EQ(gateway.position, 1);
    EXPECT_EQ(gateway.name, "");  // every field is replaced

    // Out of range or unconvertible values count as missing.
    gateway = ParseJson(R"({"port":"70000","security":"maybe","position":"x","name":null})");
    EXPECT_EQ(gateway.port, 0);
    EXPECT_TRUE(gateway.security);
    EXPECT_EQ(gateway.position, 1);
    EXPECT_EQ(gateway.name, "null");
}

TEST(GatewayInfo, ListsRoundTripInOrder) {
    GatewayInfo first;
    first.port = 443;
    first.address = "a";
    first.security = true;
    first.name = "one";
    first.position = 2;
    GatewayInfo second;
    second.port = 80;
    second.address = "b";
    second.name = "two";
    second.position = -1;

    const auto tree = GatewayInfo::SerializeGateways({first, second});
    EXPECT_EQ(Serialize(tree),
              R"({"gateways":[{"port":"443","address":"a","security":"true","name":"one","position":"2"},)"
              R"({"port":"80","address":"b","security":"false","name":"two","position":"-1"}]})");
    EXPECT_EQ(GatewayInfo::DeSerializeGateways(ParseJson(Serialize(tree))), (std::vector<GatewayInfo>{first, second}));

    const auto none = GatewayInfo::SerializeGateways({});
    EXPECT_EQ(Serialize(none), R"({"gateways":""})");
    EXPECT_TRUE(GatewayInfo::DeSerializeGateways(ParseJson(Serialize(none))).empty());
    EXPECT_TRUE(GatewayInfo::DeSerializeGateways(ParseJson(R"({"other":[]})")).empty());
}

TEST(QuestionDialogInfo, ReadsCodesAsNumbersOrDigitsAndWritesThemAsText) {
    const QuestionDialogInfo number(R"({"label":"Restart now?","actionCode":12,"productCode":"28",)"
                                    R"("paramName":"p","paramValue":"v"})");
    const QuestionDialogInfo digits(R"({"label":"Restart now?","actionCode":"12","productCode":28,)"
                                    R"("paramName":"p","paramValue":"v"})");
    EXPECT_EQ(number.label, "Restart now?");
    EXPECT_EQ(number.replyMessage, IPCMessage(28, 12, "p", "v"));
    EXPECT_EQ(digits.replyMessage, number.replyMessage);
    EXPECT_EQ(static_cast<std::string>(number),
              R"({"label":"Restart now?","actionCode":"12","productCode":"28","paramName":"p","paramValue":"v"})");

    // The full unsigned range survives the signed IPC field; bad codes read as 0.
    const QuestionDialogInfo wide(R"({"actionCode":"4294967295","productCode":"-1"})");
    EXPECT_EQ(wide.replyMessage.actionCode, -1);
    EXPECT_EQ(wide.replyMessage.productCode, 0);
    EXPECT_EQ(wide.label, "");
    EXPECT_EQ(QuestionDialogInfo(static_cast<std::string>(wide)).replyMessage, wide.replyMessage);
    EXPECT_NE(static_cast<std::string>(wide).find(R"("actionCode":"4294967295")"), std::string::npos);

    EXPECT_THROW(QuestionDialogInfo("not json"), boost::property_tree::json_parser_error);
}

TEST(SurveyResponseInfo, ReadsFlagAndPage) {
    SurveyResponseInfo survey;
    IRestResponse& response = survey;
    response = ParseJson(R"({"showAdditionalFieldsSurvey":true,"pageUrl":"https://survey.example.test/p"})");
    EXPECT_TRUE(survey.showAdditionalFieldsSurvey);
    EXPECT_EQ(survey.pageUrl, "https://survey.example.test/p");
    survey = ParseJson(R"({"showAdditionalFieldsSurvey":"yes"})");
    EXPECT_FALSE(survey.showAdditionalFieldsSurvey);
    EXPECT_EQ(survey.pageUrl, "");
}

}  // namespace
