#pragma once

#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Business/Module.h"

#include <memory>
#include <vector>

namespace Korvel::Testing {

/// A group factory of the core module that builds one group of type Group and keeps a pointer to
/// it in `built`; Make builds it from the factory's arguments.
template <typename Group, typename Make>
CORE::Module::GroupFactory OneGroup(Group*& built, Make make) {
    return
        [&built, make](std::weak_ptr<Common::ModuleDependencies> dependencies, CORE::Module::ActionMap& map,
                       std::shared_ptr<CORE::ICoreCommunicationSystem> facade, const CORE::Module::ActionMapper& mapper,
                       std::weak_ptr<CORE::IConfigurationManager> manager) {
            std::unique_ptr<Group> group = make(dependencies, map, facade, mapper, manager);
            built = group.get();
            std::vector<std::unique_ptr<CORE::CoreActionsBase>> groups;
            groups.push_back(std::move(group));
            return groups;
        };
}

}  // namespace Korvel::Testing
