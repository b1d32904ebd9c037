#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ActionResponse.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Korvel::Common {

/// One unit of work of the action system: parameters, ids and the function that runs it.
class ModuleAction {
public:
    /// The work itself; an empty function means there is nothing to run.
    using Function = std::function<ActionResponse()>;

    /// Built from a parameter set (copied): not synchronous, id 0, code 0, empty text, created
    /// now, no function.
    explicit ModuleAction(const ActionParameters& parameters = ActionParameters());
    virtual ~ModuleAction() = default;
    ModuleAction(const ModuleAction&) = default;
    ModuleAction& operator=(const ModuleAction&) = default;
    ModuleAction(ModuleAction&&) = default;
    ModuleAction& operator=(ModuleAction&&) = default;

    bool IsSynchronous() const { return _synchronous; }
    void SetSynchronous(bool synchronous) { _synchronous = synchronous; }
    ActionParameters& GetParameters() { return _parameters; }
    const ActionParameters& GetParameters() const { return _parameters; }
    void SetParameters(const ActionParameters& parameters) { _parameters = parameters; }
    std::uint32_t GetActionId() const { return _actionId; }
    void SetActionId(std::uint32_t id) { _actionId = id; }
    std::uint32_t GetActionCode() const { return _actionCode; }
    void SetActionCode(std::uint32_t code) { _actionCode = code; }
    const std::string& GetText() const { return _text; }
    void SetText(const std::string& text) { _text = text; }
    ActionTimePoint GetCreationTime() const { return _creationTime; }
    void SetCreationTime(ActionTimePoint time) { _creationTime = time; }
    const Function& GetFunction() const { return _function; }
    void SetFunction(Function function) { _function = std::move(function); }

private:
    bool _synchronous = false;
    ActionParameters _parameters;
    std::uint32_t _actionId = 0;
    std::uint32_t _actionCode = 0;
    std::string _text;
    ActionTimePoint _creationTime;
    Function _function;
};

}  // namespace Korvel::Common
