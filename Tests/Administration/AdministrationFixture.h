#pragma once

#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/Security/Base64.h"
#include "CORE/ModuleSystem/ModuleValidator.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/Support/FixtureModules.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockIdentificationSystem.h"
#include "Tests/Support/MockModule.h"
#include "Tests/Support/TestRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <clocale>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The collaborators of an administration task: the core module (product 0) and the product-30
/// module, loaded and enabled behind a real module gate; product 6 is loaded but not enabled. Their
/// actions run synchronously in the action system's mock and answer `answer`; every run is recorded.
class AdministrationTest : public testing::Test {
protected:
    static constexpr const char* GUID = "7f3c2a10-5b6d-4e8f-9a01-23456789abcd";

    // Wide texts go out in the locale's encoding: the test main's C.UTF-8.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        LogAtLevel("7");
        using testing::_;
        using testing::Invoke;
        using testing::Return;
        ON_CALL(*identification, GetGuid()).WillByDefault(Invoke([this] {
            std::lock_guard lock(mutex);
            return guid;
        }));
        ON_CALL(*identification, GetHwHash()).WillByDefault(Return("HW-HASH"));
        for (auto& [code, module] : std::map<int, std::shared_ptr<testing::NiceMock<MockModule>>*>{
                 {0, &coreModule}, {30, &helvio}, {6, &meterix}}) {
            const int product = code;
            ON_CALL(**module, GetProductCode()).WillByDefault(Return(static_cast<ProductCodes>(product)));
            ON_CALL(**module, GetAction(_, _))
                .WillByDefault(
                    Invoke([this, product](unsigned code, const Korvel::Common::ActionParameters& parameters) {
                        Korvel::Common::ModuleAction action(parameters);
                        action.SetActionCode(code);
                        action.SetFunction(
                            [this, product, code, parameters = Korvel::Common::ActionParameters(parameters)] {
                                std::function<Korvel::Common::ActionResponse()> reply;
                                {
                                    std::lock_guard lock(mutex);
                                    ran.push_back({product, code, parameters});
                                    reply = answer;
                                }
                                return reply ? reply() : Korvel::Common::ActionResponse();
                            });
                        return action;
                    }));
        }
        ON_CALL(*actionSystem, RunAction(_)).WillByDefault(Invoke([](const Korvel::Common::ModuleAction& action) {
            return action.GetFunction() ? action.GetFunction()() : Korvel::Common::ActionResponse();
        }));
        auto modules = std::make_unique<FixtureModules>();
        modules->Add(static_cast<ProductCodes>(30), helvio);
        modules->Add(static_cast<ProductCodes>(6), meterix);
        validator = std::make_shared<Korvel::CORE::ModuleValidator>(std::move(modules));
        validator->Set({static_cast<ProductCodes>(30)});
    }

    struct Run {
        int product;
        unsigned code;
        Korvel::Common::ActionParameters parameters;
    };
    std::vector<Run> Ran() {
        std::lock_guard lock(mutex);
        return ran;
    }
    void Answer(std::function<Korvel::Common::ActionResponse()> reply) {
        std::lock_guard lock(mutex);
        answer = std::move(reply);
    }
    void SetGuid(const std::string& value) {
        std::lock_guard lock(mutex);
        guid = value;
    }

    /// A task's JSON: parameters given decoded, sent in Base64.
    static nlohmann::json Task(int id, int applicationCode, int actionCode,
                               const std::map<std::string, std::string>& parameters = {},
                               const nlohmann::json& schedule = {{"delay", 0}});
    std::size_t Logged(const std::string& needle) const { return CountLog(root, needle); }
    /// The log lines holding `needle`, each at its level ("INF", "WRN", ...).
    std::vector<std::string> LevelsOf(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }
    std::string LogText() const {
        std::string text;
        for (const auto& line : ReadLogLines(root.LogFile())) text += line + "\n";
        return text;
    }

    TestRoot root;
    std::mutex mutex;
    std::string guid = GUID;
    std::vector<Run> ran;
    std::function<Korvel::Common::ActionResponse()> answer;
    std::shared_ptr<testing::NiceMock<MockActionSystem>> actionSystem =
        std::make_shared<testing::NiceMock<MockActionSystem>>();
    std::shared_ptr<testing::NiceMock<MockModule>> coreModule = std::make_shared<testing::NiceMock<MockModule>>();
    std::shared_ptr<testing::NiceMock<MockModule>> helvio = std::make_shared<testing::NiceMock<MockModule>>();
    std::shared_ptr<testing::NiceMock<MockModule>> meterix = std::make_shared<testing::NiceMock<MockModule>>();
    std::shared_ptr<testing::NiceMock<MockIdentificationSystem>> identification =
        std::make_shared<testing::NiceMock<MockIdentificationSystem>>();
    std::shared_ptr<Korvel::CORE::ModuleValidator> validator;
};

inline nlohmann::json AdministrationTest::Task(int id, int applicationCode, int actionCode,
                                               const std::map<std::string, std::string>& parameters,
                                               const nlohmann::json& schedule) {
    nlohmann::json encoded = nlohmann::json::object();
    for (const auto& [name, value] : parameters) encoded[name] = Base64Encode(value);
    return {{"id", id},
            {"data",
             {{"actionCode", actionCode},
              {"applicationCode", applicationCode},
              {"taskName", "T" + std::to_string(id)},
              {"parameters", encoded},
              {"schedule", schedule}}}};
}

}  // namespace Korvel::Testing
