#pragma once

#include "Base/Common/Communication/ICommunicationLoader.h"

#include <map>
#include <mutex>
#include <string>

namespace Korvel::Testing {

/// The communication loader's contract over an in-memory server-node table.
class FakeCommunicationLoader : public Korvel::Common::ICommunicationLoader {
public:
    struct StoredNode {
        std::string communicationNode;
        std::string tenant;
    };
    /// Rows of the server-node table by configured server address.
    std::map<std::string, StoredNode> serverData;

    void Set(const Korvel::Common::CommunicationsInfo& info) override;
    Korvel::Common::CommunicationsInfo GetCurrentInfo() override;

private:
    std::mutex _mutex;
    Korvel::Common::CommunicationsInfo _info;
};

/// The node selection contract of the client manager, over the communication settings: the front address becomes the
/// address in use, and failing nodes go to the back of the queue.
class FakeNodeSelector {
public:
    explicit FakeNodeSelector(Korvel::Common::ICommunicationLoader& loader) : _loader(loader) {}
    /// Takes the settings and hands them to the loader (nothing when the queue is empty).
    void Set(const Korvel::Common::CommunicationsInfo& info);
    /// When the front address is not alive, moves it to the back and takes the new front.
    void SelectNextConserverInList(bool frontIsAlive);
    const Korvel::Common::CommunicationsInfo& Info() const { return _info; }

private:
    Korvel::Common::ICommunicationLoader& _loader;
    Korvel::Common::CommunicationsInfo _info;
};

}  // namespace Korvel::Testing
