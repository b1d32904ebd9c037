#pragma once

#include "CORE/Business/ICoreModule.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The core's own module as a script: it answers every code below 1000 and 512, 521, 32010, 32012,
/// 32014, 32029 with a function that records the run; 512 answers from a script of results (true,
/// false, or no row), then false. 32010 also runs "BroadCastActionCode" on the valid modules once a
/// validator is set, as the real module does. Other codes of 1000 and above go to the valid modules.
class FakeCoreModule : public Korvel::CORE::ICoreModule {
public:
    /// Answers of action 512, in order (none: no row).
    void ScriptConfiguration(std::vector<std::optional<bool>> results) {
        std::lock_guard lock(_mutex);
        _configurationResults.assign(results.begin(), results.end());
    }
    /// Codes asked of GetAction, in order.
    std::vector<unsigned> Asked() const {
        std::lock_guard lock(_mutex);
        return _asked;
    }
    /// Codes whose function ran, in order, each with "BroadCastActionCode" when it had one (0 otherwise).
    std::vector<std::pair<unsigned, unsigned>> Ran() const {
        std::lock_guard lock(_mutex);
        return _ran;
    }
    bool HasValidator() const {
        std::lock_guard lock(_mutex);
        return _validator != nullptr;
    }
    bool actionsInitialized = false;
    /// Codes below 1000 that the module does not answer (no function).
    std::vector<unsigned> silentCodes;
    /// Codes of 1000 and above that the module answers itself as well.
    std::vector<unsigned> alsoOwn;
    /// Runs inside every answered function after the run is recorded, with its code and
    /// parameters (set before the core starts).
    std::function<void(unsigned, const Korvel::Common::ActionParameters&)> onRun;

    void InitalizeActions(std::weak_ptr<Korvel::Common::IModule>,
                          std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem>) override {
        actionsInitialized = true;
    }
    void SetModuleValidator(std::shared_ptr<Korvel::CORE::IModuleValidator> validator) override {
        std::lock_guard lock(_mutex);
        _validator = std::move(validator);
    }
    Korvel::Common::ModuleAction GetAction(unsigned int code,
                                           const Korvel::Common::ActionParameters& parameters) override;
    std::vector<std::string> GetOutputExtensionFiles() override { return {}; }
    ProductCodes GetProductCode() override { return AGENT; }

private:
    mutable std::mutex _mutex;
    std::deque<std::optional<bool>> _configurationResults;
    std::vector<unsigned> _asked;
    std::vector<std::pair<unsigned, unsigned>> _ran;
    std::shared_ptr<Korvel::CORE::IModuleValidator> _validator;
};

inline Korvel::Common::ModuleAction FakeCoreModule::GetAction(unsigned int code,
                                                              const Korvel::Common::ActionParameters& parameters) {
    std::shared_ptr<Korvel::CORE::IModuleValidator> validator;
    {
        std::lock_guard lock(_mutex);
        _asked.push_back(code);
        validator = _validator;
    }
    Korvel::Common::ModuleAction action(parameters);
    action.SetActionCode(code);
    if (std::find(silentCodes.begin(), silentCodes.end(), code) != silentCodes.end()) return action;
    const bool own = code < 1000 || code == 32010 || code == 32012 || code == 32014 || code == 32029 ||
                     std::find(alsoOwn.begin(), alsoOwn.end(), code) != alsoOwn.end();
    if (!own) {
        if (validator)
            for (const auto& weak : validator->GetValidModules())
                if (const auto module = weak.lock()) {
                    auto answer = module->GetAction(code, parameters);
                    if (answer.GetFunction()) return answer;
                }
        return action;
    }
    action.SetFunction([this, code, parameters = Korvel::Common::ActionParameters(parameters), validator]() mutable {
        unsigned broadcast =
            parameters.Exist("BroadCastActionCode") ? parameters.Get<std::uint32_t>("BroadCastActionCode") : 0;
        Korvel::Common::ActionResponse response;
        {
            std::lock_guard lock(_mutex);
            _ran.emplace_back(code, broadcast);
            if (code == 512) {
                std::optional<bool> result = false;
                if (!_configurationResults.empty()) {
                    result = _configurationResults.front();
                    _configurationResults.pop_front();
                }
                if (result) response.GetTable().AddCellToLastRow(*result);
            }
        }
        if (onRun) onRun(code, parameters);
        if (code == 32010 && validator)
            for (const auto& weak : validator->GetValidModules())
                if (const auto module = weak.lock())
                    if (auto run = module->GetAction(broadcast, parameters); run.GetFunction()) run.GetFunction()();
        return response;
    });
    return action;
}

}  // namespace Korvel::Testing
