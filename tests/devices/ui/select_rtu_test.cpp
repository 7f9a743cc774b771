// The device address picker dialog on the offscreen platform: its 255
// panels in blocks, taken addresses, marks with their types, the status line,
// Enter as "Добавить" and the picker the ports open.
#include "devices/address_choice.h"
#include "devices/device_services.h"
#include "devices/ui/select_rtu.h"
#include "devices_fixture.h"
#include "support/ui_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Checks the address picker as two cooperating parts: DeviceAddressChoice holds the taken and
// marked addresses with their types, and TSelectRTU shows them as panels and turns clicks into
// marks. The dialog works on the choice passed to it, so tests click panels and then read the
// choice. The last test opens the dialog through DeviceServices, after InstallDevicePickers has
// registered it.
class SelectRTU : public DevicesTest {};

}  // namespace

TEST_F(SelectRTU, PanelsStandInBlocksAndTheLastOneIsHidden) {
  DeviceAddressChoice choice;
  choice.SetTypes({QStringLiteral("Щит"), QStringLiteral("Насос"), QStringLiteral("амперметр")});
  TSelectRTU d(choice);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор сетевых адресов добавляемых устройств"));
  EXPECT_EQ(d.size(), QSize(531, 508));
  EXPECT_EQ(d.property("helpContext").toInt(), 11);
  ASSERT_EQ(d.Panels().size(), 256u);
  // Address a stands in column (a - 1) mod 16 and row (a - 1) div 16, with gaps between 4 x 4 blocks.
  const struct {
    int address, left, top;
  } places[] = {{1, 10, 40}, {4, 100, 40}, {5, 140, 40}, {16, 490, 40}, {17, 10, 66}, {65, 10, 152}, {255, 460, 454}};
  for (const auto& p : places) {
    // Panels are 30 by 26. Each block of four adds a gap of 10 across and 8 down: address 65 is in
    // column 0, row 4, so its top is 40 + 4 * 26 + 8 = 152.
    EXPECT_EQ(d.Panel(p.address)->geometry(), QRect(p.left, p.top, 30, 26)) << p.address;
    EXPECT_FALSE(d.Panel(p.address)->isHidden());
    EXPECT_EQ(d.Panel(p.address)->Caption(), QString::number(p.address));
  }
  EXPECT_TRUE(d.Panel(256)->isHidden());
  // The offered types, sorted, none chosen.
  ASSERT_EQ(d.TypeBox->count(), 3);
  // The sort ignores case: by character code the lower-case name would come last.
  EXPECT_EQ(d.TypeBox->itemText(0), QStringLiteral("амперметр"));
  EXPECT_EQ(d.TypeBox->itemText(2), QStringLiteral("Щит"));
  EXPECT_EQ(d.TypeBox->currentText(), QString());
  EXPECT_TRUE(d.AddBtn->isDefault());
}

TEST_F(SelectRTU, ClicksMarkFreeAddressesWithTheChosenTypeAndTakenOnesStayFlat) {
  TPortKP* port = addPort(3);
  addStation(port, 1);
  TKP* s = addStation(port, 17);
  DeviceAddressChoice choice(port->Node);
  choice.SetTypes({QStringLiteral("А"), QStringLiteral("Б")});
  TSelectRTU d(choice);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

  EXPECT_EQ(d.Panel(17)->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(d.Panel(17)->TextColor(), QColor(Qt::black));
  EXPECT_EQ(d.Panel(2)->frameShape(), QFrame::Panel);
  EXPECT_EQ(d.Panel(2)->TextColor(), QColor(Qt::blue));
  // Address 17 belongs to a station already on the port, so the click must not mark it.
  QTest::mouseClick(d.Panel(17), Qt::LeftButton);
  EXPECT_FALSE(choice.At(17).Marked);
  QTest::mouseMove(d.Panel(17));
  // The text follows a mouse event, so the check retries until it has been handled.
  QTRY_COMPARE(d.Panel1->text(), QStringLiteral("  17 = ") + s->Name);

  // A mark takes the type chosen at the moment of the click: 9 gets the first type and 3 the
  // second.
  d.TypeBox->setCurrentIndex(0);
  QTest::mouseClick(d.Panel(9), Qt::LeftButton);
  d.TypeBox->setCurrentIndex(1);
  QTest::mouseClick(d.Panel(3), Qt::LeftButton);
  QTest::mouseClick(d.Panel(4), Qt::LeftButton);
  // A second click on the same panel takes the mark off again.
  QTest::mouseClick(d.Panel(4), Qt::LeftButton);
  EXPECT_EQ(d.Panel(9)->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(d.Panel(9)->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(d.Panel(9)->toolTip(), QStringLiteral("А"));
  EXPECT_EQ(d.Panel(4)->frameShadow(), QFrame::Raised);
  EXPECT_EQ(d.Panel(4)->toolTip(), QString());
  QTest::mouseMove(d.Panel(4));
  QTRY_COMPARE(d.Panel1->text(), QString());
  QTest::mouseMove(d.Panel(3));
  QTRY_COMPARE(d.Panel1->text(), QStringLiteral("  3 = Б"));
  const auto picked = choice.PickedDevices();
  ASSERT_EQ(picked.size(), 2u);
  // Picked devices come in address order, although 9 was clicked before 3.
  EXPECT_EQ(picked[0].Address, 3);
  EXPECT_EQ(picked[0].Type, QStringLiteral("Б"));
  EXPECT_EQ(picked[1].Address, 9);
  EXPECT_EQ(picked[1].Type, QStringLiteral("А"));
}

TEST_F(SelectRTU, ThePortsPickerAcceptsWithEnterAndCancelsWithEsc) {
  InstallDevicePickers(frame);
  DeviceServices& services = DeviceServices::Of(frame);
  // Repeated calls for one frame give the same object, so what was installed there is found again.
  EXPECT_EQ(&services, &DeviceServices::Of(frame));
  {
    DeviceAddressChoice choice;
    auto shown = whenShown<TSelectRTU>([](TSelectRTU* d) {
      QTest::mouseClick(d->Panel(12), Qt::LeftButton);
      // Enter goes to the dialog, where the default button accepts it.
      QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(services.RunAddressPicker(choice));
    EXPECT_TRUE(choice.At(12).Marked);
  }
  {
    DeviceAddressChoice choice;
    auto shown = whenShown<TSelectRTU>([](TSelectRTU* d) {
      QTest::mouseClick(d->Panel(12), Qt::LeftButton);
      QTest::keyClick(d, Qt::Key_Escape);
    });
    // Esc is reported as false even though a panel was marked.
    EXPECT_FALSE(services.RunAddressPicker(choice));
  }
}
