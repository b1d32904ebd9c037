#include "CORE/CommunicationSystem/DataAccess/OutputQueue.h"

namespace Korvel::CORE {

OutputQueue::OutputQueue(std::weak_ptr<Common::IDataBase> database) : _data(std::move(database)) {}

bool OutputQueue::Enqueue(const Common::ProcessMessageRequest& request) {
    std::lock_guard lock(_mutex);
    return _data.Insert(request);
}

std::unique_ptr<Common::ProcessMessageRequest> OutputQueue::Top(bool pop) {
    std::lock_guard lock(_mutex);
    auto row = _data.GetFirst();
    if (!row) return nullptr;
    if (pop) _data.Delete(row->first);
    return std::make_unique<Common::ProcessMessageRequest>(std::move(row->second));
}

std::unique_ptr<OutputQueueData::Row> OutputQueue::Front() {
    std::lock_guard lock(_mutex);
    return _data.GetFirst();
}

bool OutputQueue::Remove(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    return _data.Delete(id);
}

std::uint32_t OutputQueue::Count() {
    std::lock_guard lock(_mutex);
    return _data.GetCount();
}

}  // namespace Korvel::CORE
