#pragma once

#include "Base/Common/ActionSystem/ActionSystemTypes.h"

#include <map>
#include <string>

namespace Korvel::Common {

/// Well-known parameter names (one copy per translation unit).
static const std::string COMMON_PARAMETER_REQUEST_ID = "ParameterRequestId";
static const std::string COMMON_PARAMETER_LOCAL_IP = "ParameterLocalIp";
static const std::string COMMON_PARAMETER_PRODUCT_CODE = "ParameterProductCode";
static const std::string COMMON_PARAMETER_CONFIGURATION = "ParameterConfigurationInfo";
static const std::string COMMON_PARAMETER_TASK_NAME = "ParameterTaskName";
static const std::string COMMON_PARAMETER_TASK_CREATION_DATE = "ParameterTaskCreationDate";
static const std::string COMMON_PARAMETER_TASK_TIME_STAMP = "ParameterTaskTimeStamp";
/// The IPC session a user-process request came from (unsigned 64-bit), set by the core.
static const std::string COMMON_PARAMETER_IPC_SENDER_SESSION = "IPCSenderSessionId";

/// The named values an action takes: an ordered map from name (bytes) to action value.
class ActionParameters {
public:
    using Map = std::map<std::string, ActionSystemTypes::VariantProperty>;

    ActionParameters() = default;
    virtual ~ActionParameters() = default;
    ActionParameters(const ActionParameters&) = default;
    ActionParameters(ActionParameters&&) = default;
    ActionParameters& operator=(const ActionParameters&) = default;
    ActionParameters& operator=(ActionParameters&&) = default;

    /// True when a value is stored under the name.
    bool Exist(const std::string& name) const { return _parameters.count(name) != 0; }

    /// Stores the value as alternative T, inserting the name or replacing its value.
    template <typename T>
    void Set(const std::string& name, const T& value) {
        _parameters[name] = ActionSystemTypes::VariantProperty(value);
    }

    /// Alternative T under the name. An absent name is first inserted holding false (and stays);
    /// throws boost::bad_get when the stored kind is not T. Test Exist first.
    template <typename T>
    T Get(const std::string& name) {
        return boost::get<T>(_parameters[name]);
    }

    /// Sets the parameter from its text form (see VariantPropertyToString); kinds above 7 are
    /// ignored; a text that does not parse sets nothing and logs an ERR line.
    void SetFromStrString(const std::string& name, std::uint32_t kind, const std::string& text);

    /// The whole map, in name order.
    const Map& GetMap() const { return _parameters; }
    /// Number of parameters.
    std::size_t Size() const { return _parameters.size(); }
    /// Removes the name; false when it was absent.
    bool Erase(const std::string& name) { return _parameters.erase(name) != 0; }

private:
    template <typename T>
    void SetValueFromInteger(const std::string& name, const std::string& text);
    template <typename T>
    void SetValueFromFloat(const std::string& name, const std::string& text);

    Map _parameters;
};

}  // namespace Korvel::Common
