// The core table queries on "DATA" and "CONFIGURATION_MANAGER" as the name/value store creates and
// writes them through the service database.
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/DataTables/DataTablesFixture.h"

#include <memory>

namespace {

using Korvel::Common::AgentData;
using Korvel::Common::V2::DataBase;

class CoreTablesInteropTest : public Korvel::Testing::DataTablesTest {
protected:
    void SetUp() override {
        DataTablesTest::SetUp();
        service = std::make_shared<Korvel::CORE::DataBase>(DataBaseFile().string());
        ASSERT_TRUE(service->Open());
    }
    void TearDown() override {
        service->Close();
        DataTablesTest::TearDown();
    }
    std::shared_ptr<Korvel::CORE::DataBase> service;
};

TEST_F(CoreTablesInteropTest, DataValuesAreSharedWithTheNameValueStore) {
    AgentData data(service, "DATA");
    ASSERT_TRUE(DataBase::SetDataTable("k", 5));
    ASSERT_TRUE(DataBase::SetDataTable("k", 5));
    EXPECT_EQ(data.GetOptionalString("k"), "5");
    EXPECT_EQ(Sql("SELECT count(*) FROM DATA WHERE name = 'k'"), "1");

    ASSERT_TRUE(data.SetString("k", "12"));
    EXPECT_EQ(DataBase::GetDataTable("k"), 12);
    EXPECT_EQ(DataBase::GetOptionalStringDataTable("k"), "12");
}

TEST_F(CoreTablesInteropTest, ConfigurationWrittenByTheStoreIsRead) {
    AgentData configuration(service, "CONFIGURATION_MANAGER");
    ASSERT_TRUE(configuration.SetString("MAIN_CONFIGURATION", R"({"profile":"42"})"));
    ASSERT_TRUE(configuration.SetString("CORE_CURRENT_PROFILE_ID", "42"));
    ASSERT_TRUE(configuration.SetString("NOTIFICATION_SERVER_STATUS", "1"));
    EXPECT_EQ(DataBase::GetProfileId(), 42);
    EXPECT_TRUE(DataBase::IsProfileUpdated());
    EXPECT_TRUE(DataBase::IsEnableNotificationServer());
}

}  // namespace
