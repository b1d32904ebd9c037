// The core module (product 0) and the base of its action groups: code resolution against the core's
// groups and the valid plug-ins, the initialisation and release of the groups, and the road of a
// user process's message to an action.
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Business/Module.h"
#include "CORE/ModuleSystem/IModuleValidator.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/FakeConfigurationManager.h"
#include "Tests/Support/ListModuleValidator.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockModule.h"
#include "Tests/Support/TestRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace core_module_test {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::IPCMessage;
using Korvel::Common::ModuleAction;
using Korvel::CORE::CoreActionsBase;
using Korvel::CORE::Module;
using Korvel::Testing::FakeCommunicationSystem;
using Korvel::Testing::FakeConfigurationManager;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ListValidator;
using Korvel::Testing::MockActionSystem;
using Korvel::Testing::MockModule;
using testing::_;
using testing::NiceMock;

/// Who answered an action: the message of the response its function gives.
std::optional<std::string> Answerer(const ModuleAction& action) {
    if (!action.GetFunction()) return std::nullopt;
    return action.GetFunction()().GetMessage();
}

/// A core action group made for the tests: it answers its codes with "core <name> <code>" and logs
/// its release.
class FixtureGroup : public CoreActionsBase {
public:
    FixtureGroup(std::string name, std::vector<unsigned> codes,
                 std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, ActionMap& map,
                 std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> communication, const ActionMapper& mapper,
                 std::weak_ptr<Korvel::CORE::IConfigurationManager> configuration)
        : CoreActionsBase(std::move(dependencies), std::move(communication), mapper, std::move(configuration)),
          _name(std::move(name)) {
        for (unsigned code : codes)
            map[code] = [this, code](ActionParameters&) {
                ActionResponse response;
                response.SetMessage("core " + _name + " " + std::to_string(code));
                return response;
            };
    }
    ~FixtureGroup() override { KLOG_INF("fixture group " + _name + " released"); }
    const Korvel::Common::AgentConfigurationInfo& Configuration() const { return _configuration; }

private:
    std::string _name;
};

/// A plug-in that answers its codes with "<name>" and every other code with no function.
std::shared_ptr<NiceMock<MockModule>> Plugin(const std::string& name, ProductCodes product,
                                             std::vector<unsigned> codes) {
    auto module = std::make_shared<NiceMock<MockModule>>();
    ON_CALL(*module, GetProductCode()).WillByDefault(testing::Return(product));
    ON_CALL(*module, GetAction(_, _)).WillByDefault([name, codes](unsigned code, const ActionParameters& parameters) {
        ModuleAction action(parameters);
        action.SetActionCode(code);
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            action.SetFunction([name] {
                ActionResponse response;
                response.SetMessage(name);
                return response;
            });
        return action;
    });
    return module;
}

class CoreModuleTest : public testing::Test {
protected:
    CoreModuleTest() {
        Korvel::Testing::LogAtLevel(7);
        configuration->Configuration().profile = 77;
    }

    /// The core module of the service with two fixture groups: "A" (504, 506) with the facade, which
    /// registers the IPC handler, then "B" (507) without.
    std::shared_ptr<Module> ServiceModule(Korvel::Common::CodeModes mode = Korvel::Common::SERVICE_MODE) {
        auto module = std::make_shared<Module>(
            dependencies, mode, configuration,
            [this](std::weak_ptr<Korvel::Common::ModuleDependencies> deps, Module::ActionMap& map,
                   std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> facade, const Module::ActionMapper& mapper,
                   std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) {
                std::vector<std::unique_ptr<CoreActionsBase>> groups;
                groups.push_back(std::make_unique<FixtureGroup>("A", std::vector<unsigned>{504, 506}, deps, map, facade,
                                                                mapper, manager));
                groups.push_back(std::make_unique<FixtureGroup>("B", std::vector<unsigned>{507}, deps, map, nullptr,
                                                                mapper, manager));
                for (const auto& group : groups) builtGroups.push_back(static_cast<FixtureGroup*>(group.get()));
                return groups;
            });
        module->InitalizeActions(module, communication);
        return module;
    }
    std::size_t Count(const std::string& needle) const { return FindLogLines(root.LogFile(), needle).size(); }
    std::vector<Korvel::Testing::LogLine> Lines(const std::string& needle) const {
        return FindLogLines(root.LogFile(), needle);
    }

    Korvel::Testing::TestRoot root;
    std::shared_ptr<NiceMock<MockActionSystem>> actionSystem = std::make_shared<NiceMock<MockActionSystem>>();
    std::shared_ptr<FakeConfigurationManager> configuration = std::make_shared<FakeConfigurationManager>();
    std::shared_ptr<FakeCommunicationSystem> communication = std::make_shared<FakeCommunicationSystem>();
    std::shared_ptr<Korvel::Common::ModuleDependencies> dependencies =
        std::make_shared<Korvel::Common::ModuleDependencies>(
            actionSystem, Korvel::Common::AgentConfigurationInfo(), std::weak_ptr<Korvel::Common::IDataBase>(),
            std::weak_ptr<Korvel::Common::ICommunicationSystem>(communication),
            std::weak_ptr<Korvel::Common::IModule>(), std::weak_ptr<Korvel::Common::IIdentificationSystem>(),
            Korvel::Common::SERVICE_MODE);
    std::vector<FixtureGroup*> builtGroups;
};

TEST_F(CoreModuleTest, TheModuleIsProductZeroWithoutOutputExtensionsAndEveryGroupHoldsTheConfigurationAndTheModule) {
    configuration->Configuration().delvar = Korvel::Common::DelvarConfigurationInfo();
    auto module = ServiceModule();
    EXPECT_EQ(module->GetProductCode(), AGENT);
    EXPECT_TRUE(module->GetOutputExtensionFiles().empty());
    EXPECT_EQ(Count("CORE Module ... GetOutputExtensionFiles : No extensions to register"), 1u);
    // The module is the dependencies' core module from InitalizeActions on.
    EXPECT_EQ(dependencies->coreModule.lock(), module);
    ASSERT_EQ(builtGroups.size(), 2u);
    for (const auto* group : builtGroups) EXPECT_EQ(group->Configuration().profile, 77u);
}

TEST_F(CoreModuleTest, ACodeResolvesToTheCoreFirstThenToTheFirstValidPluginInTheGatesOrder) {
    auto module = ServiceModule();
    auto tabulo = Plugin("tabulo", TABULO, {504, 1066, 1067});
    auto delvar = Plugin("delvar", DELVAR, {1066, 8511});
    auto validator = std::make_shared<ListValidator>();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        unsigned code;
        std::optional<std::string> answerer;
    };
    const std::vector<Case> cases = {
        {"core code before the gate", [] {}, 504, "core A 504"},
        {"second group's code", [] {}, 507, "core B 507"},
        {"plug-in code before the gate", [] {}, 1066, std::nullopt},
        {"gate handed over", [&] { module->SetModuleValidator(validator); }, 1066, std::nullopt},
        {"core code wins over a plug-in's",
         [&] {
             validator->valid = {{TABULO, tabulo}, {DELVAR, delvar}};
         },
         504, "core A 504"},
        {"first valid plug-in wins", [] {}, 1066, "tabulo"},
        {"only the second answers", [] {}, 8511, "delvar"},
        {"nobody answers", [] {}, 9999, std::nullopt},
        {"the gate's order decides",
         [&] {
             validator->valid = {{DELVAR, delvar}, {TABULO, tabulo}};
         },
         1066, "delvar"},
        {"plug-in not valid",
         [&] {
             validator->valid = {{DELVAR, delvar}};
         },
         1067, std::nullopt},
        {"plug-in gone is skipped",
         [&] {
             std::weak_ptr<Korvel::Common::IModule> gone = std::make_shared<NiceMock<MockModule>>();
             validator->valid = {{TABULO, gone}, {DELVAR, delvar}};
         },
         1066, "delvar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto action = module->GetAction(c.code, ActionParameters());
        EXPECT_EQ(Answerer(action), c.answerer);
    }
}

TEST_F(CoreModuleTest, ARunThroughAGroupsMapperResolvesByTheModule) {
    auto module = ServiceModule();
    auto delvar = Plugin("delvar", DELVAR, {8511});
    auto validator = std::make_shared<ListValidator>();
    validator->valid = {{DELVAR, delvar}};
    module->SetModuleValidator(validator);
    // Group B schedules a code another group answers and one a plug-in answers: what it schedules is
    // what the module resolves.
    std::vector<std::optional<std::string>> queued;
    EXPECT_CALL(*actionSystem, AddScheduledAction(_)).Times(2).WillRepeatedly([&](const Korvel::Common::Schedule& s) {
        queued.push_back(Answerer(s));
        return 1u;
    });
    builtGroups.at(1)->RunOneShotAction(504, std::chrono::seconds(600), nullptr);
    builtGroups.at(1)->RunOneShotAction(8511, std::chrono::seconds(600), nullptr);
    EXPECT_EQ(queued, (std::vector<std::optional<std::string>>{"core A 504", "delvar"}));
}

TEST_F(CoreModuleTest, WithoutGroupsTheStartEndsAndTheReleaseGoesGroupByGroup) {
    // The service build makes no group in user-process mode.
    const auto user = std::make_shared<Module>(dependencies, Korvel::Common::USER_MODE, configuration);
    try {
        user->InitalizeActions(user, communication);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Unable to start user-mode, there are no actions in the module, check compilation");
    }
    const auto refused = Lines("Unable to start, there are no actions in the module");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");

    // Gone dependencies or configuration manager end a group's construction.
    std::weak_ptr<Korvel::Common::ModuleDependencies> goneDependencies =
        std::make_shared<Korvel::Common::ModuleDependencies>(*dependencies);
    std::weak_ptr<Korvel::CORE::IConfigurationManager> goneConfiguration = std::make_shared<FakeConfigurationManager>();
    Module::ActionMap map;
    EXPECT_THROW(FixtureGroup("x", {}, goneDependencies, map, nullptr, {}, configuration), std::bad_weak_ptr);
    EXPECT_THROW(FixtureGroup("x", {}, dependencies, map, nullptr, {}, goneConfiguration), std::bad_weak_ptr);
    EXPECT_THROW(Module(goneDependencies, Korvel::Common::SERVICE_MODE, configuration), std::bad_weak_ptr);

    auto module = ServiceModule();
    module.reset();
    const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
    std::vector<std::string> order;
    for (const auto& line : lines)
        for (const char* needle : {"fixture group A released", "fixture group B released", "Deleting Core Module"})
            if (line.find(needle) != std::string::npos) order.push_back(needle);
    EXPECT_EQ(order, (std::vector<std::string>{"fixture group A released", "fixture group B released",
                                               "Deleting Core Module"}));
    EXPECT_EQ(Lines("Deleting Core Module").at(0).level, "INF");
}

TEST_F(CoreModuleTest, OnlyTheGroupWithTheFacadeHandlesUserProcessMessagesAndOnlyWhileItLives) {
    auto module = ServiceModule();
    EXPECT_TRUE(communication->FireIpcMessage(IPCMessage(0, 514, "", "")));
    // One group passed the facade: one handler, one run of the road.
    EXPECT_EQ(Count("About to run action from ipc message actionCode=514"), 1u);

    // The facade outlives the core module: a message arriving after the module's release (on an
    // endpoint thread, while the core tears down) reaches no released group.
    module.reset();
    EXPECT_TRUE(communication->FireIpcMessage(IPCMessage(0, 514, "", "")));
    EXPECT_EQ(Count("About to run action from ipc message actionCode=514"), 1u);
    EXPECT_EQ(Count("Unable to use action system or module is invalid"), 0u);
}

TEST_F(CoreModuleTest, AUserProcessMessageRunsOnlyWhenItIsOneAUserProcessSendsAndItsModuleIsValid) {
    auto module = ServiceModule();
    auto helvio = Plugin("helvio", HELVIO, {32018});
    auto tabulo = Plugin("tabulo", TABULO, {1066, 1070});
    auto validator = std::make_shared<ListValidator>();
    module->SetModuleValidator(validator);
    const std::string zurich = "Z\xc3\xbcrich";
    // Above 32 bits, so that a narrowing on the way shows.
    constexpr std::uint64_t SENDER = 0x1'0000'01F5ULL;
    struct Case {
        const char* name;
        std::vector<std::pair<ProductCodes, std::weak_ptr<Korvel::Common::IModule>>> valid;
        IPCMessage message;
        std::optional<std::string> runs;  // the answerer of the action handed to the action system
        const char* line;                 // one line expected, with its level
        const char* level;
    };
    const std::vector<Case> cases = {
        {"action code 0", {}, IPCMessage(0, 0, "", ""), std::nullopt, "Invalid parameter in IPC Message", "ERR"},
        {"consent answer",
         {{HELVIO, helvio}},
         IPCMessage(30, 32018, "authorizationResponse", zurich),
         "helvio",
         "About to run action from ipc message actionCode=32018",
         "DET"},
        {"consent answer, module not valid",
         {},
         IPCMessage(30, 32018, "authorizationResponse", "1"),
         std::nullopt,
         "Can't get module for Product Code: HELVIO(30) and Action code: 32018. Action will not Run",
         "ERR"},
        {"keep-alive",
         {},
         IPCMessage(0, 514, "", ""),
         std::nullopt,
         "About to run action from ipc message actionCode=514, actionId=0, hasFunction=0",
         "DET"},
        {"network drives, module valid",
         {{TABULO, tabulo}},
         IPCMessage(1, 1066, "truncateNetDrivesTable", ""),
         "tabulo",
         "About to run action from ipc message actionCode=1066, actionId=0, hasFunction=1",
         "DET"},
        {"network drives, module disabled",
         {},
         IPCMessage(1, 1066, "truncateNetDrivesTable", ""),
         std::nullopt,
         "Can't get module for Product Code: TABULO(1) and Action code: 1066. Action will not Run",
         "ERR"},
        {"self-update",
         {},
         IPCMessage(0, 32030, "", ""),
         std::nullopt,
         "IPC message refused: product 0 action 32030 is not accepted from a user process",
         "ERR"},
        {"uninstall",
         {{TABULO, tabulo}},
         IPCMessage(1, 1070, "Guid", "x"),
         std::nullopt,
         "IPC message refused: product 1 action 1070 is not accepted from a user process",
         "ERR"},
        {"registration",
         {},
         IPCMessage(0, 504, "", ""),
         std::nullopt,
         "IPC message refused: product 0 action 504 is not accepted from a user process",
         "ERR"},
        {"accepted pair under another parameter name",
         {{HELVIO, helvio}},
         IPCMessage(30, 32018, "Guid", "1"),
         std::nullopt,
         "IPC message refused: product 30 action 32018 is not accepted from a user process",
         "ERR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        validator->valid = c.valid;
        std::vector<ModuleAction> ran;
        if (c.runs)
            EXPECT_CALL(*actionSystem, RunActionAsync(_)).WillOnce([&](const ModuleAction& a) { ran.push_back(a); });
        else
            EXPECT_CALL(*actionSystem, RunActionAsync(_)).Times(0);
        const auto before = Lines(c.line).size();
        const auto runLinesBefore = Count("About to run action from ipc message");
        EXPECT_TRUE(communication->FireIpcMessage(c.message, SENDER));
        const auto lines = Lines(c.line);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().level, c.level);
        testing::Mock::VerifyAndClearExpectations(actionSystem.get());
        if (std::string(c.level) == "ERR") {
            EXPECT_EQ(Count("About to run action from ipc message"), runLinesBefore) << "nothing is looked up";
        }
        if (!c.runs) continue;
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(Answerer(ran[0]), c.runs);
        // The message's parameter, under its name, its value as the same characters, and the session
        // the endpoint read it from as an unsigned 64-bit number.
        const auto& parameters = ran[0].GetParameters();
        ASSERT_EQ(parameters.Size(), 2u);
        ActionParameters copy = parameters;
        ASSERT_TRUE(copy.Exist(c.message.paramName));
        EXPECT_EQ(copy.Get<wxString>(c.message.paramName), WxStringFromStdString(c.message.paramValue));
        ASSERT_TRUE(copy.Exist("IPCSenderSessionId"));
        EXPECT_EQ(copy.Get<std::uint64_t>("IPCSenderSessionId"), SENDER);
    }
    EXPECT_EQ(WxStringFromStdString(zurich), wxString(L"Z\u00fcrich"));

    // Without the action system nothing runs.
    validator->valid = {{HELVIO, helvio}};
    actionSystem.reset();
    EXPECT_TRUE(communication->FireIpcMessage(IPCMessage(30, 32018, "authorizationResponse", "1")));
    EXPECT_EQ(Count("Unable to use action system or module is invalid"), 1u);
}

}  // namespace core_module_test
