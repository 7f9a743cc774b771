// The editor frames of the meters, the I/O modules and their ports, on the
// offscreen platform.
#include "devices/ui/device_frames.h"
#include "devices/ui/meter_frames.h"
#include "devices/ui/module_frames.h"
#include "devices_fixture.h"
#include "shell/rs232.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

// Creates meters, I/O modules and their ports through the same tree commands the user has, then
// works their frames with typed keys, ticks and clicks. newPort() adds a port and leaves it
// current, newDevice() adds a device under it, and open() shows the frame. Check lists, addresses
// and the switching module's modes act on the model at once; the other fields, among them the
// TAV24's mode and times, wait until another node is selected. Many tests therefore select the
// root before checking.
class MeterModuleFrames : public FramesOn<DevicesTest> {
protected:
  MeterModuleFrames() { RegisterDeviceFrames(frames); }
  template <typename P = TPollingPort>
  P* newPort(int tag) {
    // The command makes the new port the current item, which is how it is found. The result is
    // null if the tag made another class. The fixed number 3 gives the signal names their "3_Порт"
    // prefix.
    frame.AddPortClick(tag);
    auto* p = dynamic_cast<P*>(ctx.CurrentItem);
    if (p) p->SetPortNumber(3);
    return p;
  }
  template <typename D>
  D* newDevice(TPollingPort* port, int tag = 0) {
    // A device is added to the selected port, so the port is selected first, and the newest device
    // is its last child.
    frame.SelectNode(port->Node);
    frame.AddRTUClick(tag);
    return dynamic_cast<D*>(port->Node->lastChild()->data());
  }
  // Types into a spin edit as the user does: the old text selected first.
  static void type(QSpinBox* edit, const QString& text) {
    // With the text selected the first key replaces it. Real keys also pass the editor's checks
    // character by character, which setValue would skip.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static void tickItem(QListWidget* list, int row, bool on) {
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
};

}  // namespace

TEST_F(MeterModuleFrames, MeterFramesShowTheirModelsCheckListsAndFields) {
  struct Case {
    int portTag;
    const char* title;
    int help;
    int items;
    bool cc301;
  };
  const Case cases[] = {{TPortCC301::Tag, "Cчётчик CC-301", 31, 9, true},
                        {TPortCE303::Tag, "Cчётчик CE-303 / 301", 33, 11, false},
                        {TPortCE318::Tag, "Cчётчик CE318", 69, 11, false}};
  for (const Case& c : cases) {
    auto* m = newDevice<TMeter>(newPort(c.portTag));
    ASSERT_NE(m, nullptr);
    auto* f = open<TMeterFrame>(m);
    ASSERT_NE(f, nullptr) << c.title;
    EXPECT_EQ(f->Label1->text(), QString::fromUtf8(c.title));
    // The first letter is a Latin C, which looks the same as the Cyrillic one; a retyped title
    // would fail here.
    EXPECT_EQ(f->Label1->text().at(0), QLatin1Char('C'));
    EXPECT_EQ(f->helpContext(), c.help);
    ASSERT_EQ(f->CheckListBox1->count(), c.items);
    for (int i = 0; i < c.items; ++i) EXPECT_EQ(f->CheckListBox1->item(i)->text(), m->Model().ItemCaption(i));
    EXPECT_EQ(f->RepeatEdit->value(), 3);
    EXPECT_EQ(f->AddrEdit->value(), 1);
    // The frame class is shared by the three models, and the pointer stays null for the models
    // without this box.
    EXPECT_EQ(f->FuncBox != nullptr, c.cc301);
    // The tree hides the energy kind: a meter keeps the one it has.
    if (c.cc301) {
      EXPECT_TRUE(f->TypeEGroup->isHidden());
    }

    // Item 2 stands for one signal and item 0 for three, so ticking both gives four. With the last
    // tick gone the list is deleted and the meter has no child nodes.
    tickItem(f->CheckListBox1, 2, true);
    EXPECT_EQ(defNames(m->TIList), QStringList{"3_Порт.1_" + m->Name + ".Частота"});
    tickItem(f->CheckListBox1, 0, true);
    EXPECT_EQ(m->TIList->Count, 4);
    tickItem(f->CheckListBox1, 2, false);
    tickItem(f->CheckListBox1, 0, false);
    EXPECT_EQ(m->TIList, nullptr);
    EXPECT_EQ(m->Node->count(), 0);
  }
}

TEST_F(MeterModuleFrames, AMeterReadsItsFrameBackAndShowsItAgain) {
  auto* m = newDevice<TCC301>(newPort(TPortCC301::Tag));
  auto* f = open<TMeterFrame>(m);
  f->PlaceEdit->setText(QStringLiteral("ТП-2"));
  type(f->RepeatEdit, QStringLiteral("7"));
  f->FuncBox->setCurrentIndex(1);
  tickItem(f->CheckListBox1, 8, true);
  frame.SelectNode(root());
  EXPECT_EQ(m->Place, QStringLiteral("ТП-2"));
  EXPECT_EQ(m->Attempts, 7);
  EXPECT_EQ(m->UseTransRatio, 1);
  EXPECT_TRUE(m->Ticked(8));
  EXPECT_EQ(defNames(m->Port()->LinkStatusList), QStringList{"3_Порт.связь_1_CC301_ТП-2"});

  // A stored ratio the box does not offer is shown and kept.
  m->UseTransRatio = 5;
  f = open<TMeterFrame>(m);
  EXPECT_EQ(f->FuncBox->currentText(), QStringLiteral("5"));
  EXPECT_TRUE(f->CheckListBox1->item(8)->checkState() == Qt::Checked);
  EXPECT_EQ(f->PlaceEdit->text(), QStringLiteral("ТП-2"));
  frame.SelectNode(root());
  EXPECT_EQ(m->UseTransRatio, 5);
}

TEST_F(MeterModuleFrames, TypedAddressesBelowTheMinimumAreRefused) {
  TPollingPort* port = newPort(TPortCE303::Tag);
  auto* a = newDevice<TMeter>(port);
  // New meters start at address 1, so the second one clashes without any edit.
  auto* b = newDevice<TMeter>(port);
  auto* f = open<TMeterFrame>(b);
  // Two meters at address 1: either frame says so.
  EXPECT_FALSE(f->ErrorLabel->isHidden());
  // The node is renamed and the mark cleared while typing, without Return or a change of
  // selection.
  type(f->AddrEdit, QStringLiteral("2"));
  EXPECT_EQ(b->Node->text(), QStringLiteral("2_CE303"));
  EXPECT_TRUE(f->ErrorLabel->isHidden());
  for (const char* typed : {"0", "-5"}) {
    // The model follows the keys, so a refused text must not leave a 0 behind on the way. Return
    // then ends the input, and the editor must hold at least 1.
    type(f->AddrEdit, QString::fromLatin1(typed));
    QTest::keyClick(f->AddrEdit, Qt::Key_Return);
    EXPECT_GE(f->AddrEdit->value(), 1) << typed;
    EXPECT_NE(b->Number, 0) << typed;
  }
  frame.SelectNode(root());
  EXPECT_GE(b->Number, 1);
  EXPECT_EQ(a->Number, 1);

  // The CE318 takes eight digits into its 32-bit address, and no sign.
  auto* c = dynamic_cast<TCE318*>(newDevice<TMeter>(newPort(TPortCE318::Tag)));
  auto* g = open<TMeterFrame>(c);
  type(g->AddrEdit, QStringLiteral("12345678"));
  EXPECT_EQ(c->MeterAddress, 12345678u);
  EXPECT_EQ(c->Node->text(), QStringLiteral("12345678_CE318"));
  type(g->AddrEdit, QStringLiteral("-3"));
  QTest::keyClick(g->AddrEdit, Qt::Key_Return);
  // The address is unsigned, so an accepted -3 would be stored as 4294967293 and pass a plain
  // check for at least 1. Cast to a signed number it is negative and fails.
  EXPECT_GE(int32_t(c->MeterAddress), 1);
}

TEST_F(MeterModuleFrames, MeterPortFramesCarryThePeriodAndTheTcpPort) {
  auto* p = newPort<TPortMeter>(TPortCC301::Tag);
  newDevice<TMeter>(p);
  auto* f = open<TPortMeterFrame>(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 14);
  EXPECT_EQ(f->PortNameLabel->text(), QStringLiteral("Порт счётчика CC-301"));
  EXPECT_EQ(f->CountLabel->text(), QStringLiteral("Количество подключенных устройств = 1"));
  EXPECT_EQ(f->PeriodEdit->value(), 3);
  ASSERT_NE(f->PortTcpEdit, nullptr);
  // The typed value is limited, not dropped: the port ends up with 60 and does not keep its old 3.
  type(f->PeriodEdit, QStringLiteral("75"));  // above the maximum: 60
  type(f->PortTcpEdit, QStringLiteral("4001"));
  frame.SelectNode(root());
  EXPECT_EQ(p->EnergyPeriod, 60);
  EXPECT_EQ(p->TcpPort, 4001);

  auto* q = newPort<TPortMeter>(TPortCE318::Tag);
  auto* g = open<TPortMeterFrame>(q);
  EXPECT_EQ(g->helpContext(), 68);
  EXPECT_EQ(g->PortTcpEdit, nullptr);
  // The edit is missing from the frame itself, not just from the field, so no stray widget of that
  // name may be found either.
  EXPECT_EQ(g->component<QWidget>(QStringLiteral("PortTcpEdit")), nullptr);
}

TEST_F(MeterModuleFrames, ChoosingTheOrbaPortsBoardSetsItsLine) {
  auto* p = newPort<TPortOrba>(TPortOrba::Tag);
  newDevice<TIoModule>(p, TTAV24::GroupTag);
  auto* f = open<TPortOrbaFrame>(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 39);
  EXPECT_EQ(f->CountLabel->text(), QStringLiteral("Количество подключенных модулей = 1"));
  ASSERT_GE(f->BlockBox->count(), 2);
  // The empty entry comes first to unlink the port, so that the board checked below is the result
  // of the second choice.
  f->BlockBox->setCurrentIndex(0);
  f->BlockBoxChange(0);
  EXPECT_EQ(p->LinkedBlock, nullptr);
  f->BlockBox->setCurrentIndex(1);
  f->BlockBoxChange(1);
  // Linking the port also sets up the board's line: 57600 baud and no parity. The interface is
  // tested as one bit of a mask, since other bits may be set beside it.
  auto* board = dynamic_cast<TRS232*>(p->LinkedBlock);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Baud, 57600u);
  EXPECT_EQ(board->Parity, 0);
  EXPECT_TRUE(board->InterfaceMask & ifRS485);
}

TEST_F(MeterModuleFrames, TheSwitchingModesTakeEffectAtOnce) {
  auto* port = newPort<TPortOrba>(TPortOrba::Tag);
  auto* m = newDevice<TSwitchingModule>(port, TLUR12::GroupTag);
  auto* f = open<TSwitchingModuleFrame>(m);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 41);
  EXPECT_EQ(f->Label1->text(), QStringLiteral("Модуль релейной коммутации ЛУР-12"));
  EXPECT_EQ(f->TimeTUEdit->value(), 2000);
  EXPECT_EQ(f->TimeTUEdit->singleStep(), 100);
  EXPECT_TRUE(f->TimeTUEdit->isEnabled());
  // The mode is taken on the click itself, with no read-back: the tree gets its three lists and
  // the output time is switched off in the same step.
  f->TypeOfPort->findChild<QRadioButton*>(QStringLiteral("TypeOfPort3"))->click();
  EXPECT_EQ(m->ModuleMode, 3);
  EXPECT_EQ(children(m->Node), (QStringList{"Выходы", "ТС", "ТУ"}));
  EXPECT_FALSE(f->TimeTUEdit->isEnabled());
  // Shown again in mode 3, the output time stays off.
  f = open<TSwitchingModuleFrame>(m);
  EXPECT_FALSE(f->TimeTUEdit->isEnabled());
  // Going back to mode 1 rebuilds the lists: six entries in TUList, and the outputs list of mode 3
  // is gone.
  f->TypeOfPort->findChild<QRadioButton*>(QStringLiteral("TypeOfPort1"))->click();
  EXPECT_TRUE(f->TimeTUEdit->isEnabled());
  EXPECT_EQ(m->TUList->Count, 6);
  EXPECT_EQ(m->OutputsList, nullptr);

  auto* n = newDevice<TSwitchingModule>(port, TNEK24::GroupTag);
  auto* g = open<TSwitchingModuleFrame>(n);
  EXPECT_EQ(g->helpContext(), 63);
  // The same frame class serves this module too, with the caption of mode 3 adapted to it.
  EXPECT_EQ(g->TypeOfPort->findChild<QRadioButton*>(QStringLiteral("TypeOfPort3"))->text(),
            QStringLiteral("24 дискретных выхода"));
}

TEST_F(MeterModuleFrames, TheTav24TakesItsModeAndTimesOnReadBack) {
  auto* m = newDevice<TTAV24>(newPort<TPortOrba>(TPortOrba::Tag), TTAV24::GroupTag);
  // Set before the frame opens: 90000 / 60000 is shown as 1 minute, and storing that 1 would turn
  // the period into 60000.
  m->ControlPollPeriod = 90000;  // from a file: no whole number of minutes
  auto* f = open<TTAV24Frame>(m);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 40);
  EXPECT_EQ(f->SpinEditWait->value(), 500);
  EXPECT_EQ(f->SpinEditTimeOBD->value(), 1);
  EXPECT_EQ(f->TimeTSEdit->value(), 50);
  f->TypeOfPort->findChild<QRadioButton*>(QStringLiteral("TypeOfPort1"))->click();
  // Unlike the switching modules, the click alone changes nothing here: 24 entries remain until
  // the root is selected, then there are 12.
  EXPECT_EQ(m->TSList->Count, 24);  // the mode takes effect on read-back
  frame.SelectNode(root());
  EXPECT_EQ(m->TSList->Count, 12);
  EXPECT_EQ(m->ControlPollPeriod, 90000u);  // the minutes were not changed

  f = open<TTAV24Frame>(m);
  // An edited value does replace the stored one: 10 * 60000 = 600000 ms.
  type(f->SpinEditTimeOBD, QStringLiteral("10"));
  frame.SelectNode(root());
  EXPECT_EQ(m->ControlPollPeriod, 600000u);
}
