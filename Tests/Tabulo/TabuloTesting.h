#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/Schedule.h"
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockIdentificationSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Korvel::Testing {

/// A test root with the agent database (every schema created), an action system mock that records
/// one-shot requests and schedules, a fake communication system, and dependencies per process kind.
class TabuloFixture : public testing::Test {
protected:
    TabuloFixture() {
        EXPECT_TRUE(Korvel::Common::V2::DataBaseSchema::CreateTables());
        Korvel::Common::AgentData(factory.database, "DATA");  // creates the name/value table
        using testing::_;
        ON_CALL(*actionSystem, RunActionAsync(_)).WillByDefault([this](const Korvel::Common::ModuleAction& action) {
            std::lock_guard lock(mutex);
            queued.push_back(action);
        });
        actionSystem->QueueDelayedThroughRunActionAsync();
        ON_CALL(*actionSystem, AddScheduledAction(_)).WillByDefault([this](const Korvel::Common::Schedule& schedule) {
            std::lock_guard lock(mutex);
            added.push_back(schedule);
            return ++lastScheduleId;
        });
        ON_CALL(*actionSystem, DeleteScheduledAction(_)).WillByDefault([this](unsigned int id) {
            std::lock_guard lock(mutex);
            deleted.push_back(id);
            return true;
        });
    }

    /// Dependencies of a process of that kind with that start-up configuration.
    std::shared_ptr<Korvel::Common::ModuleDependencies> Dependencies(
        Korvel::Common::CodeModes mode,
        Korvel::Common::AgentConfigurationInfo configuration = Korvel::Common::AgentConfigurationInfo()) {
        return std::make_shared<Korvel::Common::ModuleDependencies>(
            actionSystem, std::move(configuration), factory.database, communication,
            std::weak_ptr<Korvel::Common::IModule>(), identification, mode);
    }

    /// The codes of the one-shot requests queued so far, in order (each carries "action_code").
    std::vector<unsigned int> Requested() {
        std::lock_guard lock(mutex);
        std::vector<unsigned int> codes;
        for (auto action : queued)
            if (action.GetParameters().Exist(Korvel::Common::ActionPerformerBase::PARAMETER_ACTION_CODE))
                codes.push_back(action.GetParameters().Get<std::uint32_t>(
                    Korvel::Common::ActionPerformerBase::PARAMETER_ACTION_CODE));
        return codes;
    }
    std::size_t CountRequested(unsigned int code) {
        const auto codes = Requested();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }
    /// The schedules added for the code, in order.
    std::vector<Korvel::Common::Schedule> AddedFor(unsigned int code) {
        std::lock_guard lock(mutex);
        std::vector<Korvel::Common::Schedule> found;
        for (const auto& schedule : added)
            if (schedule.GetActionCode() == code) found.push_back(schedule);
        return found;
    }
    std::size_t Logged(const std::string& text) const { return FindLogLines(root.LogFile(), text).size(); }
    std::string Sql(const std::string& statement) const { return Sqlite3(factory.v2.path, statement); }

    TestRoot root;
    CoreDataBaseFactory factory{root};
    std::shared_ptr<testing::NiceMock<MockActionSystem>> actionSystem =
        std::make_shared<testing::NiceMock<MockActionSystem>>();
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    std::shared_ptr<testing::NiceMock<MockIdentificationSystem>> identification =
        std::make_shared<testing::NiceMock<MockIdentificationSystem>>();

    std::mutex mutex;
    std::vector<Korvel::Common::ModuleAction> queued;
    std::vector<Korvel::Common::Schedule> added;
    std::vector<unsigned int> deleted;
    std::uint32_t lastScheduleId = 0;
};

}  // namespace Korvel::Testing
