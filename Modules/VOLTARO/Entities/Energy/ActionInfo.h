#pragma once

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Korvel::Voltaro {

/// Power actions an energy plan can run.
enum PolicyActionType : std::int32_t {
    UnknownAction = 0,
    TurnOffDisplay = 1,
    SuspendHD = 2,
    SuspendAfter = 3,
    HibernateAfter = 4,
    Shutdown = 5,
    Suspend = 6,
    Hibernate = 7,
    Restart = 8,
};

/// When a power action fires.
enum BehaviorType : std::int32_t {
    UnknownBehavior = -1,
    ByInactivity = 0,
    ByExecution = 1,
};

/// One power action of an energy plan ("energyAction" element).
class ActionInfo {
public:
    std::int32_t actionType = UnknownAction;
    std::string message;
    std::uint16_t waitTime = 0;
    std::int32_t behavior = UnknownBehavior;
    /// 1-based position in its plan, set by the plan reader.
    std::int32_t id = 0;
    /// Id of its plan, set by the plan reader.
    std::int32_t planId = 0;

    ActionInfo() = default;
    /// Reads the element; a structure error is logged and the fields read before it are kept.
    explicit ActionInfo(const boost::property_tree::ptree& node);
    virtual ~ActionInfo() = default;
    ActionInfo(const ActionInfo&) = default;
    ActionInfo(ActionInfo&&) = default;
    ActionInfo& operator=(const ActionInfo&) = default;
    ActionInfo& operator=(ActionInfo&&) = default;

    /// "id", "actionType", "behavior" (text forms), "message", "waitTime".
    operator boost::property_tree::ptree() const;

    /// The code of an action text (compared exactly); 0 for any other text.
    static std::int32_t GetAction(const std::string& text);
    /// The code of a behaviour text; -1 for any other text.
    static std::int32_t GetBehavior(const std::string& text);
    /// The text of an action code; "UnknownAction" for any other code.
    static std::string GetActionString(std::int32_t code);
    /// The text of a behaviour code; "UnknownBehavior" for any other code.
    static std::string GetBehaviorString(std::int32_t code);
};

/// The tree form as compact JSON.
std::ostream& operator<<(std::ostream& out, const ActionInfo& action);

}  // namespace Korvel::Voltaro
