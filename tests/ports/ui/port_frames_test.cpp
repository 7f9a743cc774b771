// The editor frames of the IP port and the access port, on the offscreen platform.
#include "link/controller_link.h"
#include "model/ui/editor_frame.h"
#include "ports/ui/port_alarm_frame.h"
#include "ports/ui/port_frames.h"
#include "ports/ui/port_ip_frame.h"
#include "ports_fixture.h"
#include "support/controller_sim.h"
#include "support/frames_fixture.h"
#include "support/sim_link.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

// Tests open the IP or access port, act on its widgets and call leave() to have them read back
// into the model. The frames are given a real ControllerLink, which connectToSim() ties to a
// simulated controller for the tests that read a key.
class PortFrames : public FramesOn<PortsTest> {
protected:
  // Members are built before this body runs, so link already exists when its address is handed
  // over.
  PortFrames() : FramesOn(QSize(1100, 700)) { RegisterPortFrames(frames, {frame, &link}); }
  TPortIPFrame* openIp() { return open<TPortIPFrame>(&ip()); }
  TPortAlarmFrame* openAlarm() { return open<TPortAlarmFrame>(alarm()); }
  void leave() { frame.SelectNode(root()); }
  QSpinBox* spin(TEditorFrame* f, const char* name) { return f->component<QSpinBox>(QString::fromLatin1(name)); }
  // An ASSERT in a helper ends the helper, not the test that called it. The four bytes placed
  // after 161 zeros are the key the frame reads: 01 02 03 04, low byte first, is 0x04030201, or
  // 67305985.
  void connectToSim() {
    ASSERT_TRUE(ConnectLinkToSim(link, sim));
    sim.memory.insert(0, QByteArray(161, '\0') + QByteArray::fromHex("01020304"));
  }
  // Column 1 holds the key and column 0 the row number. A cell without an item counts as empty
  // text.
  QString keyText(TPortAlarmFrame* f, int row) {
    QTableWidgetItem* cell = f->StringGrid1->item(row, 1);
    return cell ? cell->text() : QString();
  }
  QColor labelColor(TPortAlarmFrame* f) { return f->GetKeyLabel->palette().color(QPalette::WindowText); }

  ControllerLink link{ctx.boxes};
  ControllerSim sim;
};

}  // namespace

TEST_F(PortFrames, IpFrameShowsTheNetworksByModelAndReadsThemBack) {
  frame.ResetTree();
  TPortIPFrame* f = openIp();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 18);
  EXPECT_EQ(spin(f, "AddrEdit4")->value(), 192);
  EXPECT_EQ(spin(f, "AddrEdit1")->value(), 222);
  EXPECT_EQ(spin(f, "Addr2Edit2")->value(), 2);
  EXPECT_EQ(spin(f, "Mask2Edit1")->value(), 0);
  EXPECT_EQ(spin(f, "MaskEdit3")->value(), 255);
  EXPECT_EQ(spin(f, "Gateway2Edit4")->maximum(), 255);
  EXPECT_TRUE(f->PanelLan2->isHidden());
  EXPECT_TRUE(f->PanelGSM->isHidden());
  EXPECT_EQ(f->CountLabel->text(), QStringLiteral("Количество подключенных ПЭВМ = 0"));
  EXPECT_EQ(f->PassEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("PAP"));
  EXPECT_EQ(f->TypeGSMBox->currentText(), QStringLiteral("Авто"));
  // The network is stored as the item's data, not its index: index 2 carries 4, and index 1,
  // chosen below, is stored as 2.
  EXPECT_EQ(f->TypeGSMBox->itemData(2).toInt(), 4);

  spin(f, "AddrEdit4")->setValue(10);
  spin(f, "AddrEdit3")->setValue(0);
  spin(f, "AddrEdit2")->setValue(0);
  spin(f, "AddrEdit1")->setValue(1);
  spin(f, "Gateway2Edit4")->setValue(172);
  f->APNEdit->setText(QStringLiteral("internet.mts.ru"));
  f->PassEdit->setText(QStringLiteral("тайна"));
  f->TypeBox->setCurrentIndex(2);
  f->TypeGSMBox->setCurrentIndex(1);
  leave();
  // AddrEdit4 is the highest byte, so 10, 0, 0, 1 gives 0x0A000001.
  EXPECT_EQ(ip().Lan1Address, 0x0A000001u);
  // The second network and the GSM fields are read back although their panels are hidden on this
  // model. Just the top byte was set here: 172 is 0xAC.
  EXPECT_EQ(ip().Lan2Gateway, 0xAC000000u);
  EXPECT_EQ(ip().GsmApn, QStringLiteral("internet.mts.ru"));
  EXPECT_EQ(ip().GsmPassword, QStringLiteral("тайна"));
  EXPECT_EQ(ip().GsmAuth, 2);
  EXPECT_EQ(ip().GsmNetwork, 2);

  // The panels follow the hardware when the frame is opened, so the model is changed first and the
  // frame opened again.
  controller().Hardware.Ethernet = 2;
  controller().Hardware.Gsm = 1;
  f = openIp();
  EXPECT_FALSE(f->PanelLan2->isHidden());
  EXPECT_FALSE(f->PanelGSM->isHidden());
  EXPECT_EQ(f->TypeGSMBox->currentText(), QStringLiteral("2G"));
}

TEST_F(PortFrames, OctetBoxesTakeAtMost255AndAnEmptyBoxIsZero) {
  struct Case {
    int shown;
    QString typed;  // over the whole text; "" empties the box
    int value;      // after Enter ends the edit
    QString text;
  } cases[] = {
      {1, "300", 255, "255"}, {1, "256", 255, "255"}, {1, "255", 255, "255"}, {1, "25", 25, "25"},
      {7, "", 0, "0"},        {7, "0", 0, "0"},       {0, "99999", 255, "255"},
  };
  TPortIPFrame* f = openIp();
  QSpinBox* box = spin(f, "GatewayEdit2");
  // The spin box's inner line edit is needed to select the old text, so that typing replaces it
  // instead of adding to it.
  auto* line = box->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    box->setValue(c.shown);
    line->selectAll();
    // Typing an empty string would send no key at all, so Backspace deletes the selected text
    // instead.
    if (c.typed.isEmpty())
      QTest::keyClick(box, Qt::Key_Backspace);
    else
      QTest::keyClicks(box, c.typed);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->value(), c.value);
    EXPECT_EQ(box->text(), c.text);
  }
  leave();
  // The last case leaves 255 in the second-lowest octet, and the other octets are 0.
  EXPECT_EQ(ip().Lan1Gateway, 0x0000FF00u);  // 0.0.255.0: the box holds its octet's value
}

TEST_F(PortFrames, AddPcEntryAddsAWorkstationOnlyWhenTheClassExists) {
  TPortIPFrame* f = openIp();
  ASSERT_NE(widget.popupMenu(), nullptr);
  auto* add = widget.popupMenu()->findChild<QAction*>(QStringLiteral("AddDevice0"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), QStringLiteral("Добавить ПЭВМ"));
  EXPECT_TRUE(add->isEnabled());
  add->trigger();
  EXPECT_EQ(ip().PcCount, 1);
  // The open frame updates its label at once, without being left and reopened.
  EXPECT_EQ(f->CountLabel->text(), QStringLiteral("Количество подключенных ПЭВМ = 1"));

  // A tree whose IP port has no workstation class offers the entry disabled.
  RecordingBoxes boxes2;
  ModelContext ctx2{&boxes2};
  ItemRegistry registry2;
  RegisterShellItems(registry2);
  // Just the shell and port items are registered here, so this tree knows no workstation class.
  RegisterPortItems(registry2);
  TFrame1 frame2{ctx2, registry2};
  frame2.CreateTree();
  FrameRegistry frames2;
  RegisterPortFrames(frames2, {frame2, nullptr});
  // Locals are destroyed in reverse order, so the widget goes before the frame and the registry it
  // was built from.
  TFrame1Widget widget2{frame2, frames2};
  frame2.SelectNode(ctx2.tree.root()->firstChild()->firstChild());
  ASSERT_NE(widget2.popupMenu(), nullptr);
  auto* add2 = widget2.popupMenu()->findChild<QAction*>(QStringLiteral("AddDevice0"));
  ASSERT_NE(add2, nullptr);
  EXPECT_FALSE(add2->isEnabled());
}

TEST_F(PortFrames, ActivationBoxesPairUpAndNeedANamedInput) {
  TPortAlarmFrame* f = openAlarm();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 28);
  EXPECT_EQ(f->AddrEdit->text(), QStringLiteral("1"));
  EXPECT_FALSE(f->AddrEdit->isEnabled());
  EXPECT_TRUE(f->AddrEdit->isReadOnly());
  EXPECT_EQ(f->TimeTUEdit->value(), 60);
  EXPECT_EQ(f->TimeTUEdit->maximum(), 60000);
  EXPECT_EQ(f->TimeTUEdit->singleStep(), 100);
  EXPECT_TRUE(f->GetKeyLabel->text().isEmpty());
  // The name ends in the input number as one hex digit and then the side: C1 is input 12, side 1,
  // and A0 is input 10, side 0.
  EXPECT_EQ(f->component<QCheckBox>(QStringLiteral("CheckBoxC1")), f->ActivationBox(12, 1));
  EXPECT_EQ(f->component<QCheckBox>(QStringLiteral("CheckBoxA0")), f->ActivationBox(10, 0));
  for (int i = 1; i <= 12; ++i) EXPECT_FALSE(f->ActivationBox(i, 0)->isEnabled()) << i;

  // Inputs 1 to 4 get board signals.
  frame.SelectNode(alarm()->InputList->Node);
  ctx.Storage->ActivePage = 0;
  for (int r = 0; r < 4; ++r) diList()->Row(r)->Selected = true;
  ctx.Storage->AddSelectClick();
  // The frame is opened again so that its boxes are enabled from the new inputs: 1 to 4 are named,
  // 5 to 12 are not.
  f = openAlarm();
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(f->ActivationBox(i, 0)->isEnabled(), i <= 4) << i;
    EXPECT_EQ(f->ActivationBox(i, 1)->isEnabled(), i <= 4) << i;
  }

  QCheckBox* open3 = f->component<QCheckBox>(QStringLiteral("CheckBox30"));
  QCheckBox* closed3 = f->component<QCheckBox>(QStringLiteral("CheckBox31"));
  QTest::mouseClick(open3, Qt::LeftButton);
  ASSERT_TRUE(open3->isChecked());
  // Checking one side of an input clears the other, so at most one of the pair stays set.
  QTest::mouseClick(closed3, Qt::LeftButton);
  EXPECT_TRUE(closed3->isChecked());
  EXPECT_FALSE(open3->isChecked());
  f->TimeTUEdit->setValue(300);
  leave();
  // Bit 14 alone is set, for input 3 on side 1; the side 0 box checked earlier leaves no trace.
  EXPECT_EQ(alarm()->AlarmActivation, 1u << 14);
  EXPECT_EQ(alarm()->AlarmTime, 300);

  // A stored 0 (below the edit's range) is shown and kept while nobody changes it.
  alarm()->AlarmTime = 0;
  f = openAlarm();
  EXPECT_EQ(f->TimeTUEdit->text(), QStringLiteral("0"));
  leave();
  EXPECT_EQ(alarm()->AlarmTime, 0);
}

TEST_F(PortFrames, EmptyKeyRowsCloseUpWhenReadBack) {
  TPortAlarmFrame* f = openAlarm();
  ASSERT_EQ(f->StringGrid1->rowCount(), 1);
  f->StringGrid1->setCurrentCell(0, 1);
  // Down on the last row appends a row, so four presses take the table from 1 row to 5.
  for (int i = 0; i < 4; ++i) QTest::keyClick(f->StringGrid1, Qt::Key_Down);
  ASSERT_EQ(f->StringGrid1->rowCount(), 5);
  EXPECT_EQ(f->StringGrid1->item(4, 0)->text(), QStringLiteral("5"));
  f->StringGrid1->item(0, 1)->setText(QStringLiteral("11"));
  f->StringGrid1->item(2, 1)->setText(QStringLiteral("33"));
  // Ten nines exceed 32 bits, so this key also checks that keys are kept in a wider type.
  f->StringGrid1->item(4, 1)->setText(QStringLiteral("9999999999"));
  leave();
  // Rows 0, 2 and 4 were filled; the keys move up to 0, 1 and 2 in the same order.
  ASSERT_EQ(alarm()->KeyCount, 3);
  EXPECT_EQ(alarm()->Keys[0], 11);
  EXPECT_EQ(alarm()->Keys[1], 33);
  EXPECT_EQ(alarm()->Keys[2], 9999999999LL);
  f = openAlarm();
  // Three keys plus one blank row for the next entry.
  EXPECT_EQ(f->StringGrid1->rowCount(), 4);
  EXPECT_EQ(keyText(f, 1), QStringLiteral("33"));
  EXPECT_TRUE(keyText(f, 3).isEmpty());
}

TEST_F(PortFrames, KeyCellsTakeTenDigitsAtMost) {
  TPortAlarmFrame* f = openAlarm();
  QTableWidgetItem* cell = f->StringGrid1->item(0, 1);
  f->StringGrid1->setCurrentItem(cell);
  f->StringGrid1->editItem(cell);
  auto* editor = f->StringGrid1->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Letters are dropped and input stops at the tenth digit: 12ab34567890123 becomes 1234567890.
  QTest::keyClicks(editor, QStringLiteral("12ab34567890123"));
  EXPECT_EQ(editor->text(), QStringLiteral("1234567890"));
  // The cell editor is still open here, so its text has to be committed before the table is read
  // back.
  leave();
  ASSERT_EQ(alarm()->KeyCount, 1);
  EXPECT_EQ(alarm()->Keys[0], 1234567890);
}

TEST_F(PortFrames, FiftyKeysLeaveNoEmptyRowAndDownAddsNone) {
  alarm()->KeyCount = 50;
  for (int i = 0; i < 50; ++i) alarm()->Keys[size_t(i)] = 100 + i;
  TPortAlarmFrame* f = openAlarm();
  // At the limit of 50 keys there is no blank row for another, and Down on the last row must not
  // append one.
  ASSERT_EQ(f->StringGrid1->rowCount(), 50);
  EXPECT_EQ(keyText(f, 49), QStringLiteral("149"));
  f->StringGrid1->setCurrentCell(49, 1);
  QTest::keyClick(f->StringGrid1, Qt::Key_Down);
  EXPECT_EQ(f->StringGrid1->rowCount(), 50);
}

TEST_F(PortFrames, GetKeyAddsOnceThenFindsItAndReportsAFailedRead) {
  connectToSim();
  TPortAlarmFrame* f = openAlarm();
  f->SpeedButton1->click();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(f->GetKeyLabel->text(), QStringLiteral("Добавлен"));
  EXPECT_EQ(labelColor(f), QColor(0, 128, 0));
  EXPECT_EQ(keyText(f, 0), QStringLiteral("67305985"));
  // The read key took the blank row, and a new blank row was added below it.
  EXPECT_EQ(f->StringGrid1->rowCount(), 2);
  EXPECT_TRUE(keyText(f, 1).isEmpty());
  // The frame closes the link again after the read.
  EXPECT_FALSE(link.IsOpen());

  // The simulator returns the same key, so the second read must find it in the table and add no
  // row.
  f->SpeedButton1->click();
  EXPECT_EQ(f->GetKeyLabel->text(), QStringLiteral("Уже есть"));
  EXPECT_EQ(labelColor(f), QColor(128, 0, 0));
  EXPECT_EQ(f->StringGrid1->rowCount(), 2);
  // The key belongs to the port once the frame is read back.
  EXPECT_EQ(alarm()->KeyCount, 0);
  leave();
  ASSERT_EQ(alarm()->KeyCount, 1);
  EXPECT_EQ(alarm()->Keys[0], 67305985);

  f = openAlarm();
  sim.faults.memoryRefused = true;
  f->SpeedButton1->click();
  ASSERT_FALSE(boxes.errors().isEmpty());
  EXPECT_EQ(boxes.errors().last(), QStringLiteral("Ошибка чтения"));
  // This is a fresh frame, so the label must still be blank after the failed read, and the table
  // keeps its key and blank row.
  EXPECT_TRUE(f->GetKeyLabel->text().isEmpty());
  EXPECT_EQ(f->StringGrid1->rowCount(), 2);
}

TEST_F(PortFrames, GetKeyWithAFullTableRefusesAndKeepsTheLastKey) {
  connectToSim();
  alarm()->KeyCount = 50;
  // Keys 1 to 50 do not include 67305985, so the refusal comes from the full table and not from a
  // duplicate.
  for (int i = 0; i < 50; ++i) alarm()->Keys[size_t(i)] = i + 1;
  TPortAlarmFrame* f = openAlarm();
  f->SpeedButton1->click();
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Ключ 67305985 не добавлен: в таблице уже 50 ключей.")});
  EXPECT_NE(f->GetKeyLabel->text(), QStringLiteral("Добавлен"));
  // The last row must not be overwritten to make room for the new key.
  EXPECT_EQ(keyText(f, 49), QStringLiteral("50"));
  leave();
  EXPECT_EQ(alarm()->KeyCount, 50);
  EXPECT_EQ(alarm()->Keys[49], 50);
}
