// The frames of the Modbus ports and devices and the two pickers, on the
// offscreen platform, with the sample library in a program folder of the
// test's own.
#include "devices/ui/device_frames.h"
#include "devices/ui/modbus_pickers_dialogs.h"
#include "devices/ui/port_modbus_frame.h"
#include "devices/ui/rtu_frame.h"
#include "modbus_fixture.h"
#include "platform/inifile.h"
#include "shell/ui/spin_helpers.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"
#include "support/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// These tests put ports and devices into the model, open a node's frame, edit its widgets as a
// user would and then check the model, the tree and the library files. Text typed into a frame
// reaches the device when another node is selected, so many tests edit, call SelectNode and only
// then compare. Answers and typed names are queued in boxes before the action that asks for them,
// and reset between steps keeps one step's messages out of the next step's checks. Pickers are
// driven by a callback set up before the click that opens them.
class ModbusFrames : public FramesOn<ModbusTest> {
protected:
  ModbusFrames() : FramesOn(QSize(1200, 800)) { RegisterDeviceFrames(frames); }
  // Rows and columns count from 1, so cell(g, 1, 1) reads item(0, 0). A cell with no item gives a
  // null QString, which compares equal to an empty one.
  static QString cell(QTableWidget* g, int row, int column) {
    const QTableWidgetItem* c = g->item(row - 1, column - 1);
    return c ? c->text() : QString();
  }
  // Uses the same counting from 1 as cell(), but the item must already exist. The text goes
  // straight into the item, past the key filter that GridKeys tests.
  static void setCell(QTableWidget* g, int row, int column, const QString& text) { g->item(row - 1, column - 1)->setText(text); }
  static QStringList boxItems(const QComboBox* b) {
    QStringList out;
    for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
    return out;
  }
  // QDir sorts the entries by name by default, so two listings taken at different times can be
  // compared as they are.
  QStringList filesOnDisk() const { return QDir(libraryFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

};

}  // namespace

TEST_F(ModbusFrames, TheDeviceFrameShowsTheDeviceAndReadsItBack) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  auto* f = open<TRTUFrame>(d);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TitleLabel->text(), QStringLiteral("Устройство MODBUS-RTU"));
  EXPECT_EQ(boxItems(f->TypeBox), (QStringList{"Неверный", "ПЛК-М", "Счётчик-1", "Счётчик-2"}));
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("ПЛК-М"));
  EXPECT_EQ(f->AddrEdit->value(), 5);
  // isHidden() reports the label's own state. isVisible() would also depend on whether its parents
  // are shown.
  EXPECT_TRUE(f->ErrorLabel->isHidden());
  EXPECT_EQ(f->PageControl->count(), 6);
  EXPECT_EQ(f->TSGrid->horizontalHeaderItem(1)->text(), QStringLiteral("  Адрес, hex"));
  EXPECT_EQ(f->TSGrid->verticalHeaderItem(0)->text(), QStringLiteral("   1"));
  EXPECT_EQ((QStringList{cell(f->TSGrid, 1, 1), cell(f->TSGrid, 1, 2), cell(f->TSGrid, 1, 3)}),
            (QStringList{"2", "0010", "3"}));
  EXPECT_EQ(cell(f->TSGrid, 3, 1), QString());
  EXPECT_EQ(cell(f->TIGrid, 1, 1), QStringLiteral("2"));
  EXPECT_EQ(f->TimeAddrEdit->text(), QStringLiteral("0500"));
  EXPECT_EQ(f->LogAddrEdits[1]->text(), QStringLiteral("2000"));
  EXPECT_EQ(f->LogParamCountLabels[0]->text(), QStringLiteral("0"));
  EXPECT_TRUE(f->CheckBoxMTS->isChecked());
  EXPECT_FALSE(f->SetDefButton->isEnabled());

  // Row 3 is the first blank one. It gets function 1, start address 00A0 in hex and a run of 2
  // registers.
  setCell(f->TSGrid, 3, 1, QStringLiteral("1"));
  setCell(f->TSGrid, 3, 2, QStringLiteral("00A0"));
  setCell(f->TSGrid, 3, 3, QStringLiteral("2"));
  f->PasswordEdit->setText(QStringLiteral("12"));
  f->PswdAddrEdit->clear();
  // Real key events let the edit refuse characters, which setText() would not: x and z are
  // dropped, 1F remains and is read back as 0x001F.
  QTest::keyClicks(f->PswdAddrEdit, QStringLiteral("x1zF"));
  f->PlaceEdit->setText(QStringLiteral("Насос"));
  frame.SelectNode(p->Node);
  EXPECT_EQ((d->TS[2]), (ModbusRow{1, 0x00A0, 2}));
  // The password is padded with spaces to four characters, so "12" comes back with two spaces
  // after it.
  EXPECT_EQ(d->TUPassword, QStringLiteral("12  "));
  EXPECT_EQ(d->TUPasswordAddress, 0x001F);
  // mid(19) steps over the names that come before the new row's. The run of 2 from 00A0 gives one
  // name per address, 00A0 and 00A1, and both carry the new place name.
  EXPECT_EQ(defNames(d->ListTS).mid(19), (QStringList{"2_Порт.5_Насос.Пр_00A0", "2_Порт.5_Насос.Пр_00A1"}));
}

TEST_F(ModbusFrames, GridKeys) {
  // Each case gives the key, the text already in the cell, whether that text is selected, whether
  // the column is the address, and the expected answer. Plain columns take up to three decimal
  // digits, addresses up to four hex digits. A selection makes room, since the key replaces it,
  // and Backspace and Enter pass even when the cell is full.
  const struct {
    char key;
    const char* text;
    bool selection, address, taken;
  } cases[] = {
      {'7', "12", false, false, true},   {'7', "123", false, false, false}, {'7', "123", true, false, true},
      {'a', "", false, false, false},    {'a', "", false, true, true},      {'F', "12", false, true, true},
      {'G', "", false, true, false},     {'1', "1234", false, true, false}, {'\b', "1234", false, true, true},
      {'\r', "999", false, false, true}, {'-', "", false, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TRTUFrame::GridKeyAccepted(QLatin1Char(c.key), QString::fromLatin1(c.text), c.selection, c.address), c.taken)
        << c.key << " " << c.text;
}

TEST_F(ModbusFrames, AnotherTypeFromTheBoxReplacesTablesAndEditedNames) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  // A name edited by hand, which the change of type must not carry over to the new tables.
  d->ListTU->Row(0)->Name = QStringLiteral("2_Порт.5_ПЛК-М.Запуск");
  auto* f = open<TRTUFrame>(d);
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("Счётчик-1")));
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the handler
  // is called here directly.
  f->TypeBoxChange(f->TypeBox->currentIndex());
  EXPECT_EQ(d->Name, QStringLiteral("Счётчик-1"));
  EXPECT_EQ(d->Node->text(), QStringLiteral("5_Счётчик-1"));
  // A type without ТУ rows leaves a null list, not an empty one, so code that reads ListTU after a
  // change of type has to check the pointer.
  EXPECT_EQ(d->ListTU, nullptr);
  EXPECT_EQ(names(d->ListTI), QStringList{"2_Порт.5_Счётчик-1.Объём"});
  EXPECT_EQ(cell(f->TIGrid, 1, 1), QStringLiteral("6"));
  EXPECT_EQ(cell(f->TSGrid, 1, 1), QString());
}

TEST_F(ModbusFrames, SaveAsksForANameAndRefusesNamesThatCannotBeWritten) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  auto* f = open<TRTUFrame>(d);
  const QStringList before = filesOnDisk();

  // Счётчик-2 shares its file with Счётчик-1, so a save under that name is refused instead of
  // replacing a file that describes both.
  boxes.type(QStringLiteral("Счётчик-2"));
  f->SaveButtonClick();
  EXPECT_EQ(boxes.errors(), QStringList{"Файл  Счётчики.ini  содержит описание нескольких устройств. В записи отказано. "
                                        "Задайте другое имя."});
  boxes.reset();
  // The typed name becomes the file's name, as ПЛК-Н becomes ПЛК-Н.ini below, so it may not
  // contain a folder separator.
  boxes.type(QStringLiteral("../Насос"));
  f->SaveButtonClick();
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("разделитель папок"))) << boxes.errors()[0].toStdString();
  boxes.reset();
  // The overwrite question answered "Нет" changes nothing.
  boxes.type(QStringLiteral("ПЛК-М"));
  boxes.answer(mrCancel);
  // Reads the file afresh on each call. The folder listing alone would not show that an existing
  // file had been rewritten with other contents.
  auto bytes = [this] {
    QFile file(libraryFolder() + QStringLiteral("ПЛК-М.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray plc = bytes();
  f->SaveButtonClick();
  EXPECT_EQ(boxes.questions(), QStringList{"Файл уже существует.\rПереписать настройку?"});
  EXPECT_EQ(filesOnDisk(), before);
  EXPECT_EQ(bytes(), plc);
  EXPECT_EQ(d->Name, QStringLiteral("ПЛК-М"));
  boxes.reset();

  boxes.type(QStringLiteral("ПЛК-Н"));
  f->SaveButtonClick();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(d->Name, QStringLiteral("ПЛК-Н"));
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("ПЛК-Н"));
  EXPECT_TRUE(filesOnDisk().contains(QStringLiteral("ПЛК-Н.ini")));
  // Saving under a new name adds one file and keeps the old type's file, while the open device
  // takes the new name in the model, the box and the tree.
  EXPECT_EQ(filesOnDisk().size(), before.size() + 1);
  EXPECT_EQ(d->Node->text(), QStringLiteral("5_ПЛК-Н"));
}

TEST_F(ModbusFrames, DeleteDropsOneTypeOfAFileAndTheWholeFileWithItsLastType) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 3, QStringLiteral("Счётчик-1"));
  auto* f = open<TRTUFrame>(d);
  boxes.answer(mrOk);
  f->DeleteButtonClick();
  EXPECT_EQ(boxes.questions(), QStringList{"Удалить устройство Счётчик-1 из списка ?"});
  EXPECT_EQ(boxItems(f->TypeBox), (QStringList{"Неверный", "ПЛК-М", "Счётчик-2"}));
  // After the deletion the box has no choice, but the device keeps its name and its table rows:
  // deleting a type from the library does not strip the devices made from it.
  EXPECT_EQ(f->TypeBox->currentIndex(), -1);
  EXPECT_EQ(d->Name, QStringLiteral("Счётчик-1"));
  EXPECT_EQ(d->TI[0].Type, 6);
  EXPECT_TRUE(filesOnDisk().contains(QStringLiteral("Счётчики.ini")));

  // The box's choice names the type to delete. Счётчик-2 is the last type left in Счётчики.ini, so
  // this time the file goes too.
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("Счётчик-2")));
  boxes.answer(mrOk);
  f->DeleteButtonClick();
  EXPECT_FALSE(filesOnDisk().contains(QStringLiteral("Счётчики.ini")));
  EXPECT_EQ(boxItems(f->TypeBox), (QStringList{"Неверный", "ПЛК-М"}));
  // Answered "Нет": nothing goes.
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("ПЛК-М")));
  boxes.answer(mrCancel);
  f->DeleteButtonClick();
  EXPECT_TRUE(library().HasType(QStringLiteral("ПЛК-М")));
}

TEST_F(ModbusFrames, TheTemplateButtonsCarrySettingsAndEvents) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* a = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  TRTU* b = addDevice(p, 6);
  // EventCount says how many entries of Codes are in use, so the two are set together, before
  // Rebuild().
  a->AlarmLog.EventCount = 1;
  a->AlarmLog.Codes[0] = 5;
  a->Rebuild();
  auto* f = open<TRTUFrame>(b);
  EXPECT_FALSE(f->SetDefButton->isEnabled());
  f = open<TRTUFrame>(a);
  // The new value is still only in the frame when the template is stored. The 8 that later reaches
  // b shows that the button takes the frame's edits first.
  f->RepeatEdit->setValue(8);
  f->AddDefButton->click();
  EXPECT_TRUE(f->SetDefButton->isEnabled());
  f = open<TRTUFrame>(b);
  // The template outlives the frame that stored it: the button is now enabled for b, where it was
  // disabled before.
  EXPECT_TRUE(f->SetDefButton->isEnabled());
  f->SetDefButton->click();
  EXPECT_EQ(b->Name, QStringLiteral("ПЛК-М"));
  EXPECT_EQ(b->Attempts, 8);
  EXPECT_EQ(b->AlarmLog, a->AlarmLog);
  EXPECT_EQ(f->RepeatEdit->value(), 8);
  EXPECT_EQ(f->LogParamCountLabels[1]->text(), QStringLiteral("1"));
  // The device's number is not part of the template. If it were, b would take a's 5 and the two
  // would clash on one port.
  EXPECT_EQ(b->Number, 6);
}

TEST_F(ModbusFrames, TheRegisterPickerAddsARunAndCancelKeepsTheGrid) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  auto* f = open<TRTUFrame>(d);
  {
    // The click below returns only when the picker has closed, so the callback that works it must
    // be in place first.
    auto shown = whenShown<TSelectParam>([](TSelectParam* s) {
      EXPECT_EQ(s->windowTitle(), QStringLiteral("Список ТУ"));
      ASSERT_EQ(s->ListBox1->count(), 2);
      EXPECT_EQ(s->ListBox1->item(0)->text(), QStringLiteral("$0020=Пуск насоса"));
      // Rows 1 are filled: the run goes to row 2, which copies row 1's function.
      s->ListBox1->item(0)->setSelected(true);
      s->ListBox1->item(1)->setSelected(true);
      s->SaveButton->click();
      EXPECT_EQ(s->Grid->item(1, 1)->text(), QStringLiteral("0020"));
      s->BitBtn2->click();
    });
    // The buttons are indexed from 0 and the table types from 1, hence the minus one.
    f->SelectParamButtons[TRTU::tTU - 1]->click();
  }
  // The two selected registers make one row: function 5 copied from row 1, start 0x0020, count 2.
  // TU counts from 0, so TU[1] is the grid's row 2.
  EXPECT_EQ((d->TU[1]), (ModbusRow{5, 0x0020, 2}));
  EXPECT_EQ(names(d->ListTU).size(), 4);
  {
    auto shown = whenShown<TSelectParam>([](TSelectParam* s) {
      // Deleting the first row moves the second up, so 0020 now stands in row 0. This happens in
      // the picker's own grid only, and BitBtn1 discards it.
      s->DeleteRowButtons[0]->click();
      EXPECT_EQ(s->Grid->item(0, 1)->text(), QStringLiteral("0020"));
      s->BitBtn1->click();
    });
    f->SelectParamButtons[TRTU::tTU - 1]->click();
  }
  EXPECT_EQ((d->TU[1]), (ModbusRow{5, 0x0020, 2}));

  // A device of no library type opens no picker.
  TRTU* plain = addDevice(p, 7);
  f = open<TRTUFrame>(plain);
  f->SelectParamButtons[0]->click();
  f->SelectLogParamButtons[0]->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ModbusFrames, TheEventPickerTicksTheStoredCodesAndShowsThoseItLacksToBeTakenOff) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  // Code 9 is in the type's event list and 44 is not, so the picker has to show one listed and one
  // unlisted code as stored.
  d->AlarmLog.EventCount = 2;
  d->AlarmLog.Codes[0] = 9;
  d->AlarmLog.Codes[1] = 44;
  d->Rebuild();
  auto* f = open<TRTUFrame>(d);
  {
    auto shown = whenShown<TSelectLogParam>([](TSelectLogParam* s) {
      ASSERT_EQ(s->ListBox1->count(), 3);
      EXPECT_EQ(s->ListBox1->item(0)->checkState(), Qt::Unchecked);
      EXPECT_EQ(s->ListBox1->item(1)->checkState(), Qt::Checked);
      // The code the list lacks, behind the code before it in the log.
      EXPECT_EQ(s->ListBox1->item(2)->text(), QStringLiteral("44=(нет в списке)"));
      EXPECT_EQ(s->ListBox1->item(2)->checkState(), Qt::Checked);
      // Selection and tick are separate states: SetButton ticks the selected rows and then clears
      // the selection.
      s->ListBox1->item(0)->setSelected(true);
      s->SetButton->click();
      EXPECT_EQ(s->ListBox1->item(0)->checkState(), Qt::Checked);
      EXPECT_TRUE(s->ListBox1->selectedItems().isEmpty());
      s->BitBtn2->click();
    });
    f->SelectLogParamButtons[1]->click();
  }
  EXPECT_EQ(d->AlarmLog.EventCount, 3);
  // Codes are stored in the order of the list, not of ticking: 5 was ticked last and comes first.
  EXPECT_EQ((std::vector<int>{d->AlarmLog.Codes[0], d->AlarmLog.Codes[1], d->AlarmLog.Codes[2]}),
            (std::vector<int>{5, 9, 44}));
  EXPECT_EQ(f->LogParamCountLabels[1]->text(), QStringLiteral("3"));
  {
    auto shown = whenShown<TSelectLogParam>([](TSelectLogParam* s) {
      s->ListBox1->selectAll();
      s->ClearButton->click();
      s->BitBtn1->click();
    });
    f->SelectLogParamButtons[1]->click();
  }
  EXPECT_EQ(d->AlarmLog.EventCount, 3);
  {
    auto shown = whenShown<TSelectLogParam>([](TSelectLogParam* s) {
      ASSERT_EQ(s->ListBox1->count(), 3);
      s->ListBox1->item(2)->setSelected(true);
      s->ClearButton->click();
      s->BitBtn2->click();
    });
    f->SelectLogParamButtons[1]->click();
  }
  EXPECT_EQ(d->AlarmLog.EventCount, 2);
  // The slot freed by 44 is set back to 0, so no old code remains beyond EventCount.
  EXPECT_EQ((std::vector<int>{d->AlarmLog.Codes[0], d->AlarmLog.Codes[1], d->AlarmLog.Codes[2]}),
            (std::vector<int>{5, 9, 0}));
  EXPECT_EQ(f->LogParamCountLabels[1]->text(), QStringLiteral("2"));
}

TEST_F(ModbusFrames, TheTcpFrameEditsTheAddressAndUnitAndHidesTheLogs) {
  auto* p = addModbusPort<TPortRTUTCP>(3);
  TRTUTCP* a = addTcpDevice(p);
  TRTUTCP* b = addTcpDevice(p);
  auto* f = open<TRTUTCPFrame>(b);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TitleLabel->text(), QStringLiteral("Устройство MODBUS-TCP"));
  // The tab is hidden, not removed, so the indexes of the other tabs stay the same as in the RTU
  // frame.
  EXPECT_FALSE(f->PageControl->isTabVisible(TRTUFrame::TabLogs));
  EXPECT_EQ(f->AddrLabel->text(), QStringLiteral("Адрес RTU"));
  EXPECT_EQ(f->OctetEdits[0]->value(), 192);
  EXPECT_EQ(f->OctetEdits[3]->value(), 1);
  EXPECT_EQ(f->OctetEdits[3]->minimum(), 1);
  EXPECT_FALSE(f->ErrorLabel->isHidden());  // both devices are .1
  // The last octet is also the device's number, and it acts at once: the number, the node's text
  // and the duplicate warning change without leaving the frame.
  f->OctetEdits[3]->setValue(7);
  EXPECT_EQ(b->Number, 7);
  EXPECT_EQ(b->Node->text(), QStringLiteral("7_RTU_TCP"));
  EXPECT_TRUE(f->ErrorLabel->isHidden());
  // On this frame AddrEdit holds the unit id, which is independent of Number: 12 goes to UnitId
  // and Number stays 7.
  f->AddrEdit->setValue(12);
  EXPECT_EQ(b->UnitId, 12);
  EXPECT_EQ(b->Number, 7);
  f->OctetEdits[0]->setValue(10);
  frame.SelectNode(p->Node);
  // The first octet is the highest byte: 10 gives 0A, the untouched middle octets stay A8 and 01,
  // and 7 gives 07.
  EXPECT_EQ(b->IPAddress, 0x0AA80107u);
  EXPECT_EQ(a->IPAddress, 0xC0A80101u);
}

TEST_F(ModbusFrames, PortFramesShowTheirTimesAndAViewChangesNothing) {
  auto* rtu = addModbusPort<TPortMODBUS>(2);
  auto* tcp = addModbusPort<TPortRTUTCP>(3);
  // Going to the root first means the frames opened below are filled from the values set by hand
  // here.
  frame.SelectNode(root());
  rtu->TimeSyncPeriod = 90000;  // not whole minutes
  tcp->ConnectTime = 65535;
  auto* f = open<TPortRTUFrame>(rtu);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PortNameLabel->text(), QStringLiteral("Порт опроса устройств по протоколу MODBUS-RTU"));
  EXPECT_EQ(f->SpinEditWait->value(), 500);
  EXPECT_EQ(f->SpinEditWait->singleStep(), 100);
  EXPECT_EQ(f->SpinEditTimeSet->value(), 1);
  EXPECT_NE(f->BlockBox, nullptr);
  frame.SelectNode(root());
  // 90000 ms is one and a half minutes and is shown as 1. Writing that back would give 60000, so a
  // field the user has not touched must leave the stored time alone.
  EXPECT_EQ(rtu->TimeSyncPeriod, 90000u);
  f = open<TPortRTUFrame>(rtu);
  f->SpinEditTimeSet->setValue(60);
  frame.SelectNode(root());
  // The field is in minutes and the model in milliseconds: 60 * 60000 = 3600000.
  EXPECT_EQ(rtu->TimeSyncPeriod, 3600000u);

  auto* g = open<TPortRTUTCPFrame>(tcp);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->helpContext(), 44);
  // BlockBox exists on the RTU port's frame only, so code shared by both frames must allow for
  // null.
  EXPECT_EQ(g->BlockBox, nullptr);
  EXPECT_TRUE(g->CheckBox1->isChecked());
  EXPECT_FALSE(g->CheckBox1->isEnabled());
  // 65535 ms holds 65 whole seconds, and 66 would need 66000. The check after leaving the frame
  // shows that the odd 535 ms survive a view.
  EXPECT_EQ(g->ConnectEdit->value(), 65);
  EXPECT_EQ(g->ConnectEdit->maximum(), 65);
  EXPECT_EQ(g->ReconnectEdit->value(), 10);
  EXPECT_EQ(g->SpinEditAsk->value(), 100);
  frame.SelectNode(root());
  EXPECT_EQ(tcp->ConnectTime, 65535);
  g = open<TPortRTUTCPFrame>(tcp);
  g->ReconnectEdit->setValue(20);
  frame.SelectNode(root());
  EXPECT_EQ(tcp->ReconnectTime, 20000);
}

TEST_F(ModbusFrames, TheFirstTypeOfAFreshInstallMakesTheFolderAndARefusedOneChangesNothing) {
  // A fresh install: a file stands where the folder would be made.
  const QString folder = home.path() + QStringLiteral("/MODBUS");
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    QFile f(folder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5);
  auto* f = open<TRTUFrame>(d);
  const QString name = d->Name;
  boxes.type(QStringLiteral("Насос"));
  f->SaveButtonClick();
  EXPECT_EQ(boxes.errors(),
            QStringList{QStringLiteral("Папка \"%1\" не создана: на её месте файл. Тип устройства не записан.").arg(folder)});
  EXPECT_EQ(d->Name, name);
  // With no library folder the box is quite empty, without even the "Неверный" entry, and the
  // refused save adds nothing to it.
  EXPECT_EQ(boxItems(f->TypeBox), QStringList());

  // With the obstacle gone, the same save makes the folder itself, writes the type's file and
  // selects the new type in the box.
  ASSERT_TRUE(QFile::remove(folder));
  boxes.reset();
  boxes.type(QStringLiteral("Насос"));
  f->SaveButtonClick();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(d->Name, QStringLiteral("Насос"));
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("Насос"));
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Насос.ini")).isFile());
}
