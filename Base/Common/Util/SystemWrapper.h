#pragma once

#include "Base/Common/Util/ISystemWrapper.h"

namespace Korvel::Common {

/// ISystemWrapper over CommandRunner and the process environment.
class SystemWrapper : public ISystemWrapper {
public:
    virtual ~SystemWrapper() = default;
    std::string RunCommand(const std::string& command) override;
    std::string GetEnvironmentVar(const std::string& name) override;
    std::unique_ptr<WbemEnumObject> RunWmiQuery(const std::wstring& query) override;
};

}  // namespace Korvel::Common
