// What the device address picker decides: the addresses a port's devices
// use, marks with the type chosen at each click, and the picked devices.
#include "devices/address_choice.h"
#include "devices_fixture.h"

namespace {

class AddressChoice : public DevicesTest {};

}  // namespace

TEST_F(AddressChoice, TakenAddressesComeFromThePortsDevicesNotItsLinkList) {
  TPortKP* port = addPort(3);
  TKP* a = addStation(port, 1);
  TKP* b = addStation(port, 17);
  b->Name = QStringLiteral("Тип Б");
  ASSERT_NE(port->LinkStatusList, nullptr);
  DeviceAddressChoice choice(port->Node);
  for (int address = 1; address <= DeviceAddressChoice::MaxAddress; ++address)
    EXPECT_EQ(choice.At(address).Taken, address == 1 || address == 17) << address;
  EXPECT_EQ(choice.StatusText(17), QStringLiteral("  17 = Тип Б"));
  EXPECT_EQ(choice.StatusText(1), QStringLiteral("  1 = ") + a->Name);
  EXPECT_EQ(choice.StatusText(2), QString());
  // Taken addresses ignore clicks.
  EXPECT_FALSE(choice.Click(17));
  EXPECT_FALSE(choice.At(17).Marked);
  EXPECT_FALSE(choice.Click(0));
  EXPECT_FALSE(choice.Click(256));
}

TEST_F(AddressChoice, EachMarkTakesTheTypeChosenAtItsClick) {
  DeviceAddressChoice choice;
  choice.SetTypes({QStringLiteral("Б"), QStringLiteral("А")});
  EXPECT_EQ(choice.ChosenType, QString());
  EXPECT_TRUE(choice.Click(5));  // no type chosen yet
  choice.ChosenType = QStringLiteral("А");
  EXPECT_TRUE(choice.Click(9));
  choice.ChosenType = QStringLiteral("Б");
  EXPECT_TRUE(choice.Click(3));
  EXPECT_TRUE(choice.Click(7));
  EXPECT_TRUE(choice.Click(7));  // a second click unmarks
  EXPECT_EQ(choice.StatusText(9), QStringLiteral("  9 = А"));
  EXPECT_EQ(choice.StatusText(7), QString());
  const auto picked = choice.PickedDevices();
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[0].Address, 3);
  EXPECT_EQ(picked[0].Type, QStringLiteral("Б"));
  EXPECT_EQ(picked[1].Address, 5);
  EXPECT_EQ(picked[1].Type, QString());
  EXPECT_EQ(picked[2].Address, 9);
  EXPECT_EQ(picked[2].Type, QStringLiteral("А"));
  EXPECT_TRUE(choice.AnyMarked());

  // A type is cut to what a device name can hold.
  DeviceAddressChoice longName;
  longName.ChosenType = QString(80, QLatin1Char('x'));
  longName.Click(255);
  EXPECT_EQ(longName.PickedDevices().at(0).Type.size(), TItem::MaxName);
  EXPECT_FALSE(DeviceAddressChoice().AnyMarked());
}
