#pragma once

#include "Base/Common/ModuleSystem/ICommunicationIPC.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {

/// GoogleMock of one side of the IPC between the service and the user processes.
class MockCommunicationIPC : public Korvel::Common::ICommunicationIPC {
public:
    using Users = std::map<std::uint64_t, Korvel::Common::IPCSessionData>;

    MOCK_METHOD(bool, IPCSendMessage, (const Korvel::Common::IPCMessage&, unsigned long long), (override));
    MOCK_METHOD(Users, GetUsersList, (), (override));
};

}  // namespace Korvel::Testing
