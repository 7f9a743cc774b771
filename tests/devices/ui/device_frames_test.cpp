// The editor frames of the remote-station port and the remote station, on the
// offscreen platform.
#include "devices/ui/device_frames.h"
#include "devices/ui/kp_frame.h"
#include "devices/ui/polling_port_frame.h"
#include "devices_fixture.h"
#include "model/ui/addr_picker.h"
#include "model/ui/editor_frame.h"
#include "ports/ui/iec_widgets.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"
#include "support/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

// Checks the port's and the station's editor frames from both ends: a test builds model items,
// opens their frame with open(), sets widgets and compares the model, the tree node and the link
// entries. Some edits act at once, such as a chosen board, a count cell or an address. Others,
// such as the poll periods and the bases, are stored when the selection leaves the item, which the
// tests cause with frame.SelectNode(root()). A test that needs the frame again after that calls
// open() once more.
class DeviceFrames : public FramesOn<DevicesTest> {
protected:
  DeviceFrames() { RegisterDeviceFrames(frames); }
  QString countCell(TKPFrame* f, int slot) { return f->CountGrid->item(slot, 1)->text(); }
  // Sets the item's text directly, so the grid's change signal carries the count to the station
  // and no key filter is involved; CountKeys tests that filter by itself.
  void typeCount(TKPFrame* f, int slot, const QString& text) { f->CountGrid->item(slot, 1)->setText(text); }
};

}  // namespace

TEST_F(DeviceFrames, PortFrameShowsNumberBoardsAndCountAndLinksTheChosenBoard) {
  TPortKP* p = addPort(3);
  addStation(p);
  auto* f = open<TPortKPFrame>(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 22);
  EXPECT_EQ(f->PortNameLabel->text(), QStringLiteral("Порт опроса КП"));
  EXPECT_EQ(f->AddrEdit->text(), QStringLiteral("3"));
  EXPECT_TRUE(f->AddrEdit->isReadOnly());
  EXPECT_EQ(f->AddrEdit->width(), TAddrEditForm::EditWidth());
  EXPECT_EQ(f->CountLabel->text(), QStringLiteral("Количество подключенных устройств = 1"));
  // The empty entry, then the three free COM boards of the default model.
  ASSERT_EQ(f->BlockBox->count(), 4);
  EXPECT_EQ(f->BlockBox->itemText(0), QString());
  EXPECT_EQ(f->BlockBox->currentIndex(), 0);

  // Setting the index from code does not emit the combo box's activated signal, so the handler is
  // called by hand, as a user's choice would reach it.
  f->BlockBox->setCurrentIndex(2);
  f->BlockBoxChange(2);
  // The link is held at both ends, and the two pointers have to agree.
  ASSERT_NE(p->LinkedBlock, nullptr);
  EXPECT_EQ(p->LinkedBlock->LinkedPort, p);
  EXPECT_EQ(p->Node->imageIndex(), 2);

  // A second port is not offered the board the first one runs on.
  TPortKP* q = addPort(4);
  auto* g = open<TPortKPFrame>(q);
  // The empty entry and the two boards still free. The first port's own list keeps its linked
  // board, so index 2 still finds it below.
  EXPECT_EQ(g->BlockBox->count(), 3);
  auto* back = open<TPortKPFrame>(p);
  EXPECT_EQ(back->BlockBox->currentIndex(), 2);
}

TEST_F(DeviceFrames, APickedPortNumberRenamesTheStationsAndTheLinkEntries) {
  TPortKP* p = addPort(3);
  TKP* s = addStation(p);
  auto* f = open<TPortKPFrame>(p);
  // The popup handler must be in place before the press that opens the popup. The new number may
  // arrive through the event loop, hence the waiting compare.
  auto picked = whenPopupShown<TAddrEditForm>([](TAddrEditForm* w) { QTest::mouseClick(w->Button(6), Qt::LeftButton); });
  QTest::mousePress(f->AddrEdit, Qt::LeftButton);
  QTRY_COMPARE(p->Number, 6);
  EXPECT_EQ(p->Node->text(), QStringLiteral("6_Порт опроса КП"));
  EXPECT_EQ(s->PortPrefix, QStringLiteral("6_Порт"));
  EXPECT_EQ(defNames(p->LinkStatusList), QStringList{"6_Порт.связь_1_КП"});
}

TEST_F(DeviceFrames, NewStationShowsItsDefaultsAndStoresTheEditorsRanges) {
  TKP* s = addStation(addPort(3));
  auto* f = open<TKPFrame>(s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 23);
  EXPECT_EQ(f->ProtBox->currentText(), QStringLiteral("МЭК 870-5-101"));
  EXPECT_TRUE(f->MirvenPanel->isHidden());
  EXPECT_FALSE(f->MEK101Panel->isHidden());
  EXPECT_EQ(f->SpinEditWait->value(), 2000);
  EXPECT_EQ(f->RepeatEdit->value(), 5);
  EXPECT_EQ(f->SpinEditTimeOBD->value(), 10);
  EXPECT_EQ(f->AsduAddr101Edit->maximum(), 255);  // one byte is stored
  EXPECT_EQ(f->BaseEdits->hexLabel(pkTS)->text(), QStringLiteral("2000"));
  EXPECT_EQ(f->BaseEdits->hexLabel(pkMTS)->text(), QStringLiteral("C000"));
  EXPECT_TRUE(f->ErrorLabel->isHidden());
  // The stored 0 is below the editor's range: shown and kept as it is.
  EXPECT_EQ(f->SpinEditArrayN->value(), 0);
  for (int slot = 0; slot < TKP::CountSlots; ++slot) EXPECT_EQ(countCell(f, slot), QStringLiteral("0"));

  // The edit counts minutes and the station stores milliseconds: 3 * 60000 = 180000.
  f->SpinEditTimeGr[1]->setValue(3);
  f->BaseEdits->edit(pkTU)->setValue(0x10);
  EXPECT_EQ(f->BaseEdits->hexLabel(pkTU)->text(), QStringLiteral("0010"));
  // Leaving the station triggers the read-back; the checks on its fields below depend on it.
  frame.SelectNode(root());
  EXPECT_EQ(s->ArrayChannel, 0);
  EXPECT_EQ(s->GroupPollPeriods[1], 180000u);
  EXPECT_EQ(s->Bases.ForKind(pkTU), 0x10);
}

TEST_F(DeviceFrames, ALookKeepsTheStationsStoredValuesAndAChangeIsStored) {
  TKP* s = addStation(addPort(3));
  // With the root selected, the station has no current frame whose read-back could overwrite the
  // fields set below.
  frame.SelectNode(root());
  // As a file may hold them: periods of no whole minute, values outside the edits' ranges.
  s->ControlPollPeriod = 90000;
  // 90000 ms is one and a half minutes, 59999 is less than one, and 0xFFFFFFFF is 71582 minutes
  // and 47295 ms. Storing the shown minutes back would lose these remainders.
  s->GroupPollPeriods = {90000, 59999, 0xFFFFFFFF};
  s->TimeSyncPeriod = 30 * 60000;
  s->ReplyTime = 0;
  s->ReceiptTime = 65535;
  s->Attempts = 1;
  s->AsduAddress = 0;
  s->ArrayChannel = 0;
  s->LinkAddressLength = 3;
  s->AsduAddressLength = 0;
  const auto groups = s->GroupPollPeriods;
  auto* f = open<TKPFrame>(s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->SpinEditTimeSet->value(), 30);
  EXPECT_EQ(f->LenAddrEdit1->value(), 3);
  frame.SelectNode(root());
  EXPECT_EQ(s->ControlPollPeriod, 90000u);
  EXPECT_EQ(s->GroupPollPeriods, groups);
  EXPECT_EQ(s->TimeSyncPeriod, 1800000u);
  EXPECT_EQ(s->ReplyTime, 0);
  EXPECT_EQ(s->ReceiptTime, 65535);
  EXPECT_EQ(s->Attempts, 1);
  EXPECT_EQ(s->AsduAddress, 0);
  EXPECT_EQ(s->ArrayChannel, 0);
  EXPECT_EQ(s->LinkAddressLength, 3);
  EXPECT_EQ(s->AsduAddressLength, 0);

  // What the user changes is stored in the edits' units and ranges.
  f = open<TKPFrame>(s);
  // Two minutes replace the stored 90000 with 120000. The group periods were not touched in this
  // frame, so they must keep their odd values although the same read-back stores its neighbours.
  f->SpinEditTimeOBD->setValue(2);
  f->SpinEditTimeSet->setValue(5);
  f->LenAddrEdit1->setValue(2);
  frame.SelectNode(root());
  EXPECT_EQ(s->ControlPollPeriod, 120000u);
  EXPECT_EQ(s->TimeSyncPeriod, 300000u);
  EXPECT_EQ(s->LinkAddressLength, 2);
  EXPECT_EQ(s->GroupPollPeriods, groups);
}

TEST_F(DeviceFrames, ATypedCountRebuildsTheListsAndIsBoundTo8192) {
  TKP* s = addStation(addPort(3));
  auto* f = open<TKPFrame>(s);
  // A count above 0 creates the signal list at once, without leaving the frame; a count of 0
  // removes the list and its tree node again.
  typeCount(f, TKP::ciTU, QStringLiteral("3"));
  ASSERT_NE(s->ListTU, nullptr);
  EXPECT_EQ(s->ListTU->Count, 3);
  // 19999 is cut to 8192 both in the station and in the cell, so the grid shows what was stored.
  typeCount(f, TKP::ciTS, QStringLiteral("19999"));
  EXPECT_EQ(s->SignalCounts[TKP::ciTS], 8192);
  EXPECT_EQ(countCell(f, TKP::ciTS), QStringLiteral("8192"));
  typeCount(f, TKP::ciTU, QStringLiteral("0"));
  EXPECT_EQ(s->ListTU, nullptr);
  EXPECT_EQ(children(s->Node), QStringList{"ТС"});
}

TEST_F(DeviceFrames, GroupTypesFromThePopupSetTheTiAndTiiCounts) {
  TKP* s = addStation(addPort(3));
  // Set before the frame is opened, because the protocol decides which of the two panels is shown.
  s->Protocol = TKP::Mirven;
  auto* f = open<TKPFrame>(s);
  EXPECT_FALSE(f->MirvenPanel->isHidden());
  EXPECT_TRUE(f->MEK101Panel->isHidden());
  auto choose = [&](int row, int column, int code) {
    // MenuClick() works on the selected cells. Without clearing first, the cell of the previous
    // call would stay selected and take the new type too.
    f->GridTI->clearSelection();
    f->GridTI->setRangeSelected(QTableWidgetSelectionRange(row, column, row, column), true);
    f->MenuClick(code);
  };
  choose(0, 1, 1);  // group 1: ТИ_11
  choose(0, 2, 2);  // group 2: ТИ_13
  choose(0, 3, 4);  // group 3: ТИИ_36
  choose(0, 0, 5);  // group 0 is never used
  // These counts follow from the chosen group types: groups 1 and 2 make up the 12, group 3 gives
  // the 2.
  EXPECT_EQ(countCell(f, TKP::ciTI), QStringLiteral("12"));
  EXPECT_EQ(countCell(f, TKP::ciTII), QStringLiteral("2"));
  EXPECT_EQ(f->GridTI->item(0, 1)->text(), QStringLiteral("ТИ_11"));
  EXPECT_EQ(f->GridTI->item(0, 3)->text(), QStringLiteral("ТИИ_36"));
  EXPECT_EQ(f->GridTI->item(0, 0)->text(), QString());
  EXPECT_EQ(s->TIGroupTypeTable[0], 0);
  EXPECT_EQ(s->ListTII->Count, 2);
  EXPECT_EQ(f->PopupMenu1->actions().size(), 8);  // six types, separator, "Отмена"
}

TEST_F(DeviceFrames, CountKeys) {
  struct Case {
    int key;
    // The cell's text before the key is applied.
    const char* text;
    bool selection;
    int slot;
    int protocol;
    bool taken;
  };
  // The limit looks at the text before the key: "1999" still takes a digit and may become 19991,
  // while "2000" takes none unless a selection is there to be replaced. So a typed number can
  // exceed 8192 and has to be cut when it is stored. The ТИ and ТИИ rows also show that the
  // protocol decides whether a plain key is taken.
  const Case cases[] = {
      {'7', "12", false, TKP::ciTS, 2, true},       {'x', "", false, TKP::ciTS, 2, false},
      {'\b', "2500", false, TKP::ciTS, 2, true},    {'1', "2000", false, TKP::ciTS, 2, false},
      {'1', "1999", false, TKP::ciTS, 2, true},     {'1', "2000", true, TKP::ciTS, 2, true},
      {'1', "", false, TKP::ciTI, 0, false},        {'\b', "4", false, TKP::ciTII, 1, false},
      {'1', "4", true, TKP::ciTI, 1, true},         {'1', "", false, TKP::ciTI, 2, true},
      {'\r', "5", false, TKP::ciMTS, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TKPFrame::CountKeyAccepted(c.key, QString::fromLatin1(c.text), c.selection, c.slot, c.protocol), c.taken)
        << c.key << " " << c.text << " slot " << c.slot << " protocol " << c.protocol;
}

TEST_F(DeviceFrames, AddressChangeRenamesAndMarksATakenAddress) {
  TPortKP* p = addPort(3);
  TKP* a = addStation(p);
  TKP* b = addStation(p, 2);
  auto* f = open<TKPFrame>(b);
  EXPECT_TRUE(f->ErrorLabel->isHidden());
  // A taken address is accepted and marked, not refused: both stations carry number 1 until the
  // next change.
  f->AddrEdit->setValue(1);
  EXPECT_FALSE(f->ErrorLabel->isHidden());
  EXPECT_EQ(b->Node->text(), QStringLiteral("1_КП"));
  EXPECT_EQ(a->Number, 1);
  f->AddrEdit->setValue(9);
  EXPECT_TRUE(f->ErrorLabel->isHidden());
  // The link entry follows the station to 9 and nothing is left under its former numbers.
  EXPECT_EQ(defNames(p->LinkStatusList), (QStringList{"3_Порт.связь_1_КП", "3_Порт.связь_9_КП"}));
}

TEST_F(DeviceFrames, Type18Firmware1GatesTheProtocolChoice) {
  TKP* s = addStation(addPort(3));
  // Applied before open(), so the frame is shown with the version already in force.
  controller().ApplyVersion(1, 0);
  auto* f = open<TKPFrame>(s);
  EXPECT_FALSE(f->ProtBox->isEnabled());
  for (const char* name : {"Label34", "Label35", "Label36", "Label37", "Label8", "SpinEditArrayN"})
    EXPECT_TRUE(f->component<QWidget>(QString::fromLatin1(name))->isHidden()) << name;
}
