#include "Modules/TABULO/IncrementalInventory/TabuloIncrementalInventory.h"

#include "Base/Common/Util/Logger.h"

#include <stdexcept>

namespace Korvel::Tabulo {

TabuloIncrementalInventory::TabuloIncrementalInventory(std::unique_ptr<InventoryTabuloInfo> previous,
                                                       std::unique_ptr<InventoryTabuloInfo> current)
    : previous_(std::move(previous)), current_(std::move(current)) {
    if (!previous_ || !current_) throw std::invalid_argument("the comparison needs both documents");
}

std::unique_ptr<InventoryTabuloInfo> TabuloIncrementalInventory::GenerateIncrementalInventoryTabulo() const {
    KLOG_ENTER();
    const InventoryTabuloInfo& previous = *previous_;
    const InventoryTabuloInfo& current = *current_;
    auto result = std::make_unique<IncrementalInventoryTabuloInfo>();
    result->updated.agentConfiguration = GetUpdatedItems(previous.agentConfiguration, current.agentConfiguration);
    result->updated.bios = GetUpdatedItems(previous.bios, current.bios);
    GetItems(result->boards, result->deleted.boards, result->updated.boards, previous.boards, current.boards);
    GetItems(result->cdrom, result->deleted.cdrom, result->updated.cdrom, previous.cdrom, current.cdrom);
    result->device = current.device;
    GetItems(result->disk, result->deleted.disk, result->updated.disk, previous.disk, current.disk);
    GetItems(result->displays, result->deleted.displays, result->updated.displays, previous.displays, current.displays);
    GetItems(result->drivers, result->deleted.drivers, result->updated.drivers, previous.drivers, current.drivers);
    GetItems(result->features, result->deleted.features, result->updated.features, previous.features, current.features);
    GetItems(result->localUsers.groups, result->deleted.group, result->updated.group, previous.localUsers.groups,
             current.localUsers.groups);
    GetItems(result->keyboard, result->deleted.keyboard, result->updated.keyboard, previous.keyboard, current.keyboard);
    result->updated.location = GetUpdatedItems(previous.location, current.location);
    result->updated.memory = GetUpdatedItems(previous.memory, current.memory);
    GetItems(result->memorySlot, result->deleted.memorySlot, result->updated.memorySlot, previous.memorySlot,
             current.memorySlot);
    GetItems(result->networkAdapter, result->deleted.networkAdapter, result->updated.networkAdapter,
             previous.networkAdapter, current.networkAdapter);
    result->updated.os = GetUpdatedItems(previous.os, current.os);
    GetItems(result->portConnectors, result->deleted.portConnectors, result->updated.portConnectors,
             previous.portConnectors, current.portConnectors);
    GetItems(result->printer, result->deleted.printer, result->updated.printer, previous.printer, current.printer);
    GetItems(result->processorSlot, result->deleted.processorSlot, result->updated.processorSlot,
             previous.processorSlot, current.processorSlot);
    GetItems(result->service, result->deleted.service, result->updated.service, previous.service, current.service);
    GetItems(result->sharedResources, result->deleted.sharedResources, result->updated.sharedResources,
             previous.sharedResources, current.sharedResources);
    result->updated.setup = GetUpdatedItems(previous.setup, current.setup);
    GetItems(result->software, result->deleted.software, result->updated.software, previous.software, current.software);
    GetItems(result->storeSoftware, result->deleted.storeSoftware, result->updated.storeSoftware,
             previous.storeSoftware, current.storeSoftware);
    GetItems(result->startupCommand, result->deleted.startupCommand, result->updated.startupCommand,
             previous.startupCommand, current.startupCommand);
    GetItems(result->unitMappings, result->deleted.unitMappings, result->updated.unitMappings, previous.unitMappings,
             current.unitMappings);
    GetItems(result->localUsers.users, result->deleted.user, result->updated.user, previous.localUsers.users,
             current.localUsers.users);
    GetItems(result->videoCards, result->deleted.videoCards, result->updated.videoCards, previous.videoCards,
             current.videoCards);
    KLOG_EXIT();
    return result;
}

}  // namespace Korvel::Tabulo
