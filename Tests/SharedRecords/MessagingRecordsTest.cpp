#include "Base/Common/Entities/DiagnosisTypeSerializer.h"
#include "Base/Common/Entities/OperatingSystemType.h"
#include "Base/Common/Entities/RemoteMessagingInfo.h"
#include "Base/Common/Util/Logger.h"

#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Korvel::Common;
using Korvel::Testing::FindLogLines;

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

}  // namespace
