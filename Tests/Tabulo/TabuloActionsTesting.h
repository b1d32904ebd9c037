#pragma once

#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Security/Base64.h"
#include "Modules/TABULO/Actions/TabuloInventoryGenerator.h"
#include "Modules/TABULO/TabuloModule.h"
#include "Tests/Support/MockModule.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Korvel::Testing {

/// What the asset-inventory generators made by RecordingInventoryFactory were asked to do.
struct InventoryRecord {
    std::mutex mutex;
    /// The incremental flag of every GenerateInventory call, in order.
    std::vector<bool> calls;
    std::vector<std::thread::id> threads;
    /// The settings the last generator was made with.
    std::optional<Korvel::Common::TabuloConfigurationInfo> section;
    std::int32_t profileId = -1;
    /// When set, GenerateInventory throws std::runtime_error with this text.
    std::optional<std::string> failure;
    /// Runs inside GenerateInventory, after the call is recorded (a test blocks there).
    std::function<void()> during;

    std::vector<bool> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

/// A generator factory that records into `record`; the inventory itself writes nothing.
inline Korvel::Tabulo::TabuloInventoryFactory RecordingInventoryFactory(std::shared_ptr<InventoryRecord> record) {
    class Generator : public Korvel::Tabulo::ITabuloInventoryGenerator {
    public:
        explicit Generator(std::shared_ptr<InventoryRecord> record) : _record(std::move(record)) {}
        void GenerateInventory(bool incremental) override {
            std::function<void()> during;
            std::optional<std::string> failure;
            {
                std::lock_guard lock(_record->mutex);
                _record->calls.push_back(incremental);
                _record->threads.push_back(std::this_thread::get_id());
                during = _record->during;
                failure = _record->failure;
            }
            if (during) during();
            if (failure) throw std::runtime_error(*failure);
        }

    private:
        std::shared_ptr<InventoryRecord> _record;
    };
    return [record](std::weak_ptr<Korvel::Common::IDataBase>, std::weak_ptr<Korvel::Common::IIdentificationSystem>,
                    const Korvel::Common::TabuloConfigurationInfo& section, const Korvel::Common::CommunicationsInfo&,
                    std::int32_t profileId) -> std::unique_ptr<Korvel::Tabulo::ITabuloInventoryGenerator> {
        {
            std::lock_guard lock(record->mutex);
            record->section = section;
            record->profileId = profileId;
        }
        return std::make_unique<Generator>(record);
    };
}

/// One task status the module queued for the server (process message 2).
struct TaskStatus {
    std::uint32_t task = 0;
    int status = 0;
    std::string text;
    bool operator==(const TaskStatus&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TaskStatus& status) {
    return out << "{" << status.task << ", " << status.status << ", \"" << status.text << "\"}";
}

/// The whole module of a process kind over the fixture's mocks and real database, with a core
/// module that answers the outbox upload (32015) and a recording inventory generator. Actions the
/// module queues are kept; RunQueued runs them on the test's thread, as a worker would.
class TabuloActionsFixture : public TabuloFixture {
protected:
    static constexpr std::uint32_t TASK = 77;

    TabuloActionsFixture() {
        using testing::_;
        ON_CALL(*coreModule, GetAction(_, _))
            .WillByDefault([](unsigned int code, const Korvel::Common::ActionParameters& parameters) {
                Korvel::Common::ModuleAction action(parameters);
                action.SetActionCode(code);
                action.SetFunction([] { return Korvel::Common::ActionResponse(); });
                return action;
            });
        ON_CALL(*identification, GetToken()).WillByDefault(testing::Return("token-1"));
        ON_CALL(*identification, GetGuid()).WillByDefault(testing::Return("guid-1"));
        ON_CALL(*identification, GetFirstInventory()).WillByDefault([] {
            Korvel::Common::FirstInventoryInfo inventory;
            inventory.deviceType = "Workstation";
            return inventory;
        });
    }

    /// The module of that process kind with that start-up configuration.
    Korvel::Tabulo::TabuloModule& Module(Korvel::Common::CodeModes mode,
                                         Korvel::Common::AgentConfigurationInfo configuration = {}) {
        module.reset();
        dependencies = std::make_shared<Korvel::Common::ModuleDependencies>(
            actionSystem, std::move(configuration), factory.database, communication, coreModule, identification, mode);
        module = std::make_unique<Korvel::Tabulo::TabuloModule>(dependencies, RecordingInventoryFactory(inventory));
        return *module;
    }

    /// Runs the module's handler of the code with the parameters on this thread.
    Korvel::Common::ActionResponse Run(unsigned int code, const Korvel::Common::ActionParameters& parameters = {}) {
        const auto action = module->GetAction(code, parameters);
        EXPECT_TRUE(action.GetFunction()) << code;
        if (!action.GetFunction()) return {};
        return action.GetFunction()();
    }

    /// Parameters of a server task (with its request id).
    static Korvel::Common::ActionParameters Task(std::uint32_t id = TASK) {
        Korvel::Common::ActionParameters parameters;
        parameters.Set<std::uint32_t>(Korvel::Common::COMMON_PARAMETER_REQUEST_ID, id);
        return parameters;
    }

    /// The task statuses queued so far, in order.
    std::vector<TaskStatus> Statuses() const {
        std::vector<TaskStatus> statuses;
        for (const auto& request : communication->Queued()) {
            if (request.actionCode != 2) continue;
            boost::property_tree::ptree tree;
            std::istringstream in(request.message.utf8_string());
            boost::property_tree::read_json(in, tree);
            statuses.push_back({tree.get<std::uint32_t>("id"), tree.get<int>("status"),
                                ::Base64Decode(tree.get<std::string>("response"))});
        }
        return statuses;
    }
    /// Only the status numbers.
    std::vector<int> StatusNumbers() const {
        std::vector<int> numbers;
        for (const auto& status : Statuses()) numbers.push_back(status.status);
        return numbers;
    }

    /// Takes the queued actions out, in order.
    std::vector<Korvel::Common::ModuleAction> TakeQueued() {
        std::lock_guard lock(mutex);
        auto taken = std::move(queued);
        queued.clear();
        return taken;
    }
    /// Action codes of the queued actions (the mapped code, not "action_code"), in order.
    std::vector<unsigned int> QueuedCodes() {
        std::lock_guard lock(mutex);
        std::vector<unsigned int> codes;
        for (const auto& action : queued) codes.push_back(action.GetActionCode());
        return codes;
    }
    /// Runs the queued actions, and those they queue, until none is left, except those whose
    /// mapped code is in `keep` (they stay queued). Returns the codes run, in order.
    std::vector<unsigned int> RunQueued(const std::vector<unsigned int>& keep = {}) {
        std::vector<unsigned int> ran;
        std::vector<Korvel::Common::ModuleAction> kept;
        for (int round = 0; round < 100; ++round) {
            auto batch = TakeQueued();
            if (batch.empty()) break;
            for (auto& action : batch) {
                if (std::find(keep.begin(), keep.end(), action.GetActionCode()) != keep.end() ||
                    !action.GetFunction()) {
                    kept.push_back(action);
                    continue;
                }
                ran.push_back(action.GetActionCode());
                (void)action.GetFunction()();
            }
        }
        std::lock_guard lock(mutex);
        queued.insert(queued.begin(), kept.begin(), kept.end());
        return ran;
    }

    std::string Stored(const std::string& name) const {
        return Sql("SELECT value FROM DATA WHERE name='" + name + "';");
    }
    std::int64_t UnixNow() const {
        return std::chrono::duration_cast<std::chrono::seconds>(root.clock->Now().time_since_epoch()).count();
    }
    Korvel::Common::ActionTimePoint In(std::int64_t seconds) const {
        return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()) +
               std::chrono::seconds(seconds);
    }
    std::vector<LogLine> Lines(const std::string& text) const { return FindLogLines(root.LogFile(), text); }

    std::shared_ptr<testing::NiceMock<MockModule>> coreModule = std::make_shared<testing::NiceMock<MockModule>>();
    std::shared_ptr<InventoryRecord> inventory = std::make_shared<InventoryRecord>();
    std::shared_ptr<Korvel::Common::ModuleDependencies> dependencies;
    std::unique_ptr<Korvel::Tabulo::TabuloModule> module;
};

}  // namespace Korvel::Testing
