#pragma once

#include "Base/Common/Entities/Configuration/MeterixConfigurationInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/IModule.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Meterix {

/// The software-metering module (product 6). Inactive on this platform: it registers no action, so
/// every code gives an action without a function; its configuration handler is kept for the
/// platforms where metering runs.
class MeterixModule : public Korvel::Common::IModule, public Korvel::Common::ActionPerformerBase {
public:
    /// Action the handler asks for after every delivered profile.
    static constexpr unsigned int FIRST_FOLLOW_UP_ACTION = 32003;
    /// Action asked for after the first one.
    static constexpr unsigned int SECOND_FOLLOW_UP_ACTION = 32004;
    /// Name under which the last applied "meterix" section's text is kept in "METERIX_DATA".
    static const std::string CONFIGURATION_NAME;
    /// The name/value table of the module.
    static constexpr const char* DATA_TABLE = "METERIX_DATA";

    /// Builds the module; throws std::bad_weak_ptr when the dependencies are gone.
    explicit MeterixModule(const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies);
    ~MeterixModule() override;
    MeterixModule(const MeterixModule&) = delete;
    MeterixModule& operator=(const MeterixModule&) = delete;

    /// The code with its parameters and no function (the table stays empty).
    Korvel::Common::ModuleAction GetAction(unsigned int actionCode,
                                           const Korvel::Common::ActionParameters& parameters) override;
    /// Exactly ".jsonmeterix".
    std::vector<std::string> GetOutputExtensionFiles() override;
    /// Always METERIX (6).
    ProductCodes GetProductCode() override;

    /// A new profile in the form of 32011: keeps the "meterix" section when it differs from the
    /// stored one, then asks for 32003 and 32004. Always answers an empty response.
    Korvel::Common::ActionResponse OnNewConfiguration(Korvel::Common::ActionParameters& parameters);

    /// The section of the last profile that changed the stored one.
    std::optional<Korvel::Common::MeterixConfigurationInfo> CurrentConfiguration();

private:
    /// Serialises OnNewConfiguration.
    std::mutex _configurationMutex;
    ActionMap _actionMap;
    /// Room for an action group; stays empty here.
    std::unique_ptr<Korvel::Common::ActionPerformerBase> _actionGroup;
    std::optional<Korvel::Common::MeterixConfigurationInfo> _configuration;
};

}  // namespace Korvel::Meterix
