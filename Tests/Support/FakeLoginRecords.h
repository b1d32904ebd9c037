#pragma once

#include "Base/Common/Platform/ILoginRecords.h"
#include "Base/Common/Platform/Platform.h"

#include <memory>
#include <vector>

namespace Korvel::Testing {

/// Login records set by the test.
class FakeLoginRecords : public Korvel::Common::Platform::ILoginRecords {
public:
    std::vector<Korvel::Common::Platform::LoginRecord> records;
    std::vector<Korvel::Common::Platform::LoginRecord> Entries() const override { return records; }

    /// Installs a new one in the platform (the test root restores the platform) and gives it.
    static std::shared_ptr<FakeLoginRecords> Install() {
        auto fake = std::make_shared<FakeLoginRecords>();
        auto services = Korvel::Common::Platform::Current();
        services.loginRecords = fake;
        Korvel::Common::Platform::Replace(std::move(services));
        return fake;
    }
};

}  // namespace Korvel::Testing
