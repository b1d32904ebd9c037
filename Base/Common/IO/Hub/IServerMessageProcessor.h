#pragma once

#include <boost/property_tree/ptree_fwd.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Korvel::Common::IO {

struct RequestInfo;

/// Serves the requests that reach the agent through the notification hub (implemented by the
/// programs' server link). Never deleted through this interface.
class IServerMessageProcessor {
public:
    /// Runs the task carried by a request and returns its answer.
    virtual boost::property_tree::ptree ProssesMessage(boost::property_tree::ptree& request) = 0;
    /// One received hub message in; the hub messages to send back, in sending order (maybe none).
    virtual std::vector<nlohmann::json> ReadMessage(nlohmann::json& message) = 0;
    /// One answer to a request as the hub messages that carry it (ResponseInfo::WriteResponseJson).
    virtual std::vector<nlohmann::json> PrepareData(nlohmann::json& answer, RequestInfo& request) = 0;
    /// The action identifier of an answer, written as "actionId".
    virtual std::string GetActionCode(nlohmann::json& answer) = 0;

protected:
    ~IServerMessageProcessor() = default;
};

}  // namespace Korvel::Common::IO
