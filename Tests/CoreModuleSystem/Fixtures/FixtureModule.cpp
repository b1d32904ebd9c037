// A module library built for the loader's and the core's tests. Its behaviour comes from the
// definitions its target is built with:
//   FIXTURE_PRODUCT       product code it answers
//   FIXTURE_NO_ENTRY      exports no entry point
//   FIXTURE_NULL_MODULE   the entry point returns null
//   FIXTURE_NO_1000       action 1000 has no function (every other code has one)
// It writes every question it is asked to the agent log ("Fixture <code> asked <action>"), so a
// test reads from the log what reached the module. Two actions serve the tests themselves:
//   9001 "DelayMs" (unsigned 32-bit): how long the module's destructor takes, from now on
//   9002: a function answering the addresses of the shared library's singletons, as seen from here
// Action 1036 (the inventory) also leaves a small inventory document ".jsontabulo" in the out folder.
#include "Base/Common/ActionSystem/ActionSystemTypes.h"
#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <boost/format.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::ModuleAction;

class FixtureModule : public Korvel::Common::IModule {
public:
    ~FixtureModule() override {
        KLOG_INF(boost::format("Fixture %1% destructor begins") % FIXTURE_PRODUCT);
        if (_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(_delayMs.load()));
        KLOG_INF(boost::format("Fixture %1% destructor ends") % FIXTURE_PRODUCT);
    }

    ModuleAction GetAction(unsigned int actionCode, const ActionParameters& parameters) override {
        std::string detail;
        for (const auto& [name, value] : parameters.GetMap())
            detail += " " + name + "=" + Korvel::Common::VariantPropertyToString(value);
        KLOG_INF(boost::format("Fixture %1% asked %2%%3%") % FIXTURE_PRODUCT % actionCode % detail);
        ModuleAction action(parameters);
        action.SetActionCode(actionCode);
        if (actionCode == 9001) {
            ActionParameters copy = parameters;
            _delayMs = copy.Get<std::uint32_t>("DelayMs");
            return action;
        }
        if (actionCode == 9002) {
            action.SetFunction([] {
                std::ostringstream text;
                text << static_cast<const void*>(Korvel::Common::Logger::GetInstance()) << " "
                     << static_cast<const void*>(Korvel::Common::TimedMutexInfoStorage::GetHttpMutex().get()) << " "
                     << static_cast<const void*>(&Korvel::Common::Platform::Current());
                ActionResponse response;
                response.SetMessage(text.str());
                return response;
            });
            return action;
        }
#ifdef FIXTURE_NO_1000
        if (actionCode == 1000) return action;
#endif
        action.SetFunction([actionCode, detail] {
            KLOG_INF(boost::format("Fixture %1% ran %2%%3%") % FIXTURE_PRODUCT % actionCode % detail);
            if (actionCode == 1036) {
                const auto out = Korvel::Common::Paths(Korvel::Common::Paths::Out).AppData();
                std::ofstream(out / ("fixture-" + std::to_string(FIXTURE_PRODUCT) + ".jsontabulo")) << "{}";
            }
            ActionResponse response;
            response.SetMessage("fixture " + std::to_string(FIXTURE_PRODUCT) + " " + std::to_string(actionCode));
            return response;
        });
        return action;
    }

    std::vector<std::string> GetOutputExtensionFiles() override { return {".jsontabulo"}; }
    ProductCodes GetProductCode() override { return static_cast<ProductCodes>(FIXTURE_PRODUCT); }

private:
    std::atomic<std::uint32_t> _delayMs{0};
};

}  // namespace

#ifndef FIXTURE_NO_ENTRY
extern "C" __attribute__((visibility("default"))) Korvel::Common::IModule* GetAgentModuleObject(
    std::weak_ptr<Korvel::Common::ModuleDependencies>) {
#ifdef FIXTURE_NULL_MODULE
    return nullptr;
#else
    return new FixtureModule();
#endif
}
#endif
