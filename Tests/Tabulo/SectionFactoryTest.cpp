// The section factory: the SMBIOS or the alternative firmware and slot collectors, none when the
// reader is gone, one first inventory per factory, the six copy sections, a collector of the right
// class per getter, and a released identification system.

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"
#include "Modules/TABULO/CommonInventorySections/BiosSection.h"
#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"
#include "Modules/TABULO/CommonInventorySections/FirstInventorySections.h"
#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"
#include "Modules/TABULO/Inventory/CSharedResourcesSection.h"
#include "Modules/TABULO/Inventory/CdromSection.h"
#include "Modules/TABULO/Inventory/HardwareSection.h"
#include "Modules/TABULO/Inventory/KeyboardSection.h"
#include "Modules/TABULO/Inventory/LocalUsersSection.h"
#include "Modules/TABULO/Inventory/MonitorsSection.h"
#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"
#include "Modules/TABULO/Inventory/PrintersSection.h"
#include "Modules/TABULO/Inventory/RunCommandsSection.h"
#include "Modules/TABULO/Inventory/ServicesSection.h"
#include "Modules/TABULO/Inventory/StoreSoftwareSection.h"
#include "Modules/TABULO/Inventory/SystemSection.h"
#include "Modules/TABULO/Inventory/VideoSection.h"
#include "Modules/TABULO/SectionFactory.h"
#include "Tests/Tabulo/TabuloInventoryTesting.h"

namespace {

using namespace Korvel::Tabulo;
using Korvel::Common::SmBios;
using Korvel::Testing::FixtureFirstInventory;
using testing::Return;

template <typename Expected, typename Section>
bool Is(const Section& section) {
    return dynamic_cast<const Expected*>(section.get()) != nullptr;
}

class SectionFactoryTest : public Korvel::Testing::TabuloInventoryFixture {
protected:
    SectionFactory Make() { return SectionFactory(identification, factory.database); }
};

TEST_F(SectionFactoryTest, AValidTableGivesTheSmbiosCollectorsAndNoneTheAlternatives) {
    EXPECT_TRUE(smbios->IsValid());
    const SectionFactory withTable = Make();
    EXPECT_TRUE(Is<BiosSection>(withTable.GetBiosSection()));
    EXPECT_TRUE(Is<BoardSlotsSection>(withTable.GetBoardSlotsSection()));

    root.registry->Load(Korvel::Testing::FixturePath("ioreg/video_accelerators.json"));  // no SMBIOS service
    smbios = std::make_shared<SmBios>();
    EXPECT_FALSE(smbios->IsValid());
    ON_CALL(*identification, GetSmBios()).WillByDefault(Return(std::weak_ptr<SmBios>(smbios)));
    const SectionFactory withoutTable = Make();
    auto bios = withoutTable.GetBiosSection();
    EXPECT_TRUE(Is<AlternativeBiosSection>(bios));
    EXPECT_TRUE(Is<AlternativeBoardSlotsSection>(withoutTable.GetBoardSlotsSection()));
    SmBiosInfo record;
    bios->GetInfo(record);  // no platform service here: the record stays at its defaults
    EXPECT_EQ(static_cast<json::JSON>(record).strUgly(), static_cast<json::JSON>(SmBiosInfo()).strUgly());

    smbios.reset();
    EXPECT_EQ(withoutTable.GetBiosSection(), nullptr);
    EXPECT_EQ(withoutTable.GetBoardSlotsSection(), nullptr);
}

TEST_F(SectionFactoryTest, TheFirstInventoryIsReadOnceAndCopied) {
    EXPECT_CALL(*identification, GetFirstInventory())
        .Times(1)
        .WillOnce(Return(FixtureFirstInventory("Laptop")))
        .RetiresOnSaturation();
    const SectionFactory sections = Make();
    testing::Mock::VerifyAndClearExpectations(identification.get());
    ON_CALL(*identification, GetFirstInventory()).WillByDefault(Return(FixtureFirstInventory("Server")));

    Korvel::Common::OperatingSystemInfo os;
    os.name = "earlier";
    os.serial = "earlier";
    sections.GetOperatingSystemSection()->GetInfo(os);
    EXPECT_EQ(os.type, "Laptop");
    EXPECT_EQ(os.serial, "");

    std::list<Korvel::Common::NetworkAdapterInfo> adapters(1);
    sections.GetNetworkAdaptersSection()->GetInfo(adapters);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters.back().name, "en0");
    std::list<Korvel::Common::PhysicalDiskInfo> disks;
    sections.GetPhysicalDiskSection()->GetInfo(disks);
    sections.GetPhysicalDiskSection()->GetInfo(disks);
    EXPECT_EQ(disks.size(), 2u);
    std::list<Korvel::Common::ProcessorInfo> processors;
    sections.GetProcessorsSection()->GetInfo(processors);
    EXPECT_EQ(processors.front().model, "Example M2");
    Korvel::Common::MemoryInfo memory;
    memory.slotCount = 9;
    sections.GetMemorySection()->GetInfo(memory);
    EXPECT_EQ(memory.slotCount, 0);
    EXPECT_EQ(memory.devices.size(), 1u);
    Korvel::Common::SetupInfo setup;
    sections.GetSetupSection()->GetInfo(setup);
    EXPECT_EQ(setup.portConnectors.size(), 1u);
}

TEST_F(SectionFactoryTest, EachGetterGivesANewCollectorOfItsClass) {
    const SectionFactory s = Make();
    EXPECT_TRUE(Is<CdromSection>(s.GetCdromSection()));
    EXPECT_TRUE(Is<HardwareSection>(s.GetHardwareSection()));
    EXPECT_TRUE(Is<KeyboardSection>(s.GetKeyboardSection()));
    EXPECT_TRUE(Is<LocalUsersSection>(s.GetLocalUsersSection()));
    EXPECT_TRUE(Is<MemorySection>(s.GetMemorySection()));
    EXPECT_TRUE(Is<MonitorsSection>(s.GetMonitorsSection()));
    EXPECT_TRUE(Is<NetworkAdaptersSection>(s.GetNetworkAdaptersSection()));
    EXPECT_TRUE(Is<NetworkDrivesSection>(s.GetNetworkDrivesSection()));
    EXPECT_TRUE(Is<OperatingSystemSection>(s.GetOperatingSystemSection()));
    EXPECT_TRUE(Is<PhysicalDisksSection>(s.GetPhysicalDiskSection()));
    EXPECT_TRUE(Is<PrintersSection>(s.GetPrinterSection()));
    EXPECT_TRUE(Is<ProcessorsSection>(s.GetProcessorsSection()));
    EXPECT_TRUE(Is<RunCommandsSection>(s.GetRunCommandsSection()));
    EXPECT_TRUE(Is<ServicesSection>(s.GetServicesSection()));
    EXPECT_TRUE(Is<SetupSection>(s.GetSetupSection()));
    EXPECT_TRUE(Is<CSharedResourcesSection>(s.GetSharedResourcesSection()));
    EXPECT_TRUE(Is<Korvel::Common::SoftwareRegisteredSection>(s.GetSoftwareRegisteredSection()));
    EXPECT_TRUE(Is<StoreSoftwareSection>(s.GetStoreSoftwareSection()));
    EXPECT_TRUE(Is<SystemSection>(s.GetSystemSection()));
    EXPECT_TRUE(Is<VideoSection>(s.GetVideoSection()));
    auto first = s.GetVideoSection();
    auto second = s.GetVideoSection();
    EXPECT_NE(first.get(), second.get());
    first.reset();
    std::list<VideoInfo> cards;
    second->GetInfo(cards);
    EXPECT_EQ(cards.size(), 2u);
}

TEST_F(SectionFactoryTest, AReleasedIdentificationSystemThrows) {
    std::weak_ptr<Korvel::Common::IIdentificationSystem> gone;
    {
        auto temporary = std::make_shared<testing::NiceMock<Korvel::Testing::MockIdentificationSystem>>();
        gone = temporary;
    }
    EXPECT_THROW(SectionFactory(gone, factory.database), std::bad_weak_ptr);
}

}  // namespace
