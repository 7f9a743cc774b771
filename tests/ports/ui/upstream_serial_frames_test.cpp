// The editor frames of the control-point port and the IEC-104 serial port on
// the offscreen platform: what they show and read back, the protocol
// visibility, firmware gating, the ТИ texts, the board link, the timer
// limit and the export button.
#include "model/ui/editor_frame.h"
#include "platform/codec.h"
#include "ports/port_mek104.h"
#include "ports/port_pu.h"
#include "ports/ui/iec_widgets.h"
#include "ports/ui/port_frames.h"
#include "ports/ui/port_mek104_frame.h"
#include "ports/ui/port_pu_frame.h"
#include "ports_fixture.h"
#include "shell/main_commands.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Tests add a port, open a fresh frame on it, drive the widgets and call leave() to read them
// back. Some values reach the port at once and are checked before leaving. The file dialog is
// replaced by a hook that logs its arguments and returns a preset answer.
class SerialFrames : public FramesOn<PortsTest> {
protected:
  SerialFrames() : FramesOn(QSize(1100, 800)) {
    RegisterPortFrames(frames, {frame, nullptr, QStringLiteral("/opt/velto/"),
                                [this](const FileDialogSpec& spec, QWidget*, const QString& start) {
                                  // The whole dialog request is joined into one string, so a test
                                  // can compare name, filter, suffix and start path together.
                                  dialogs.push_back(spec.objectName + QLatin1Char('|') + spec.filter + QLatin1Char('|') +
                                                    spec.defaultSuffix + QLatin1Char('|') + start);
                                  // Reading back before the dialog shows in the port already.
                                  if (auto* pu = dynamic_cast<TPortPU*>(ctx.CurrentItem)) placeAtDialog = pu->Place;
                                  // An empty answer stands for a cancelled dialog. Unlike a queue,
                                  // the answer stays in force until a test changes it.
                                  return answer;
                                }});
  }
  // A fresh frame: the port added last is already selected.
  template <typename F>
  F* open(TPort* port) {
    // Selecting a node that is already selected would be no change, so the root is selected first.
    // This also reads back the frame shown until now.
    leave();
    // The qualified name is needed: this open hides the one in the base, and an unqualified call
    // would find itself again.
    return FramesOn::open<F>(port);
  }
  void leave() { frame.SelectNode(root()); }
  // Items are chosen by their data, not their position. A value that is not in the list gives
  // index -1 and clears the choice.
  static void choose(QComboBox* b, int value) { b->setCurrentIndex(b->findData(value)); }
  // n unnamed rows that no storage lists.
  static void setRows(TParams* list, int n) {
    // Old rows are released one by one, and each slot is emptied first so that the list does not
    // point at a row being released.
    for (int i = 0; i < list->Count; ++i) {
      TParam* old = list->Items[size_t(i)];
      list->Items[size_t(i)] = nullptr;
      list->ReleaseParam(old);
    }
    for (int i = 0; i < n; ++i) list->CreateEmptyParam(i);
    // The count is set by hand once the rows exist, because the code under test takes it as the
    // list's length.
    list->Count = n;
  }
  static QColor color(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

  QStringList dialogs;
  QString answer;
  // The Place of the current control-point port at the moment the dialog was asked for, which
  // shows whether the frame had been read back by then.
  QString placeAtDialog;
};

}  // namespace

TEST_F(SerialFrames, ShowsANewControlPointPort) {
  TPUFrame* f = open<TPUFrame>(addPort<TPortPU>());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 10);
  EXPECT_EQ(f->PortNameLabel->text(), QStringLiteral("Порт связи с ПУ"));
  EXPECT_EQ(f->AddrEdit->text(), QStringLiteral("2"));
  EXPECT_TRUE(f->AddrEdit->isReadOnly());
  EXPECT_EQ(f->ProtBox->currentText(), QStringLiteral("МЭК 870-5-101"));
  EXPECT_EQ(f->LinkAddr101Edit->value(), 1);
  EXPECT_EQ(f->AsduAddr101Edit->value(), 1);
  // One byte in the record: the editor offers no more.
  EXPECT_EQ(f->AsduAddr101Edit->maximum(), 255);
  EXPECT_EQ(f->LinkAddr101Edit->maximum(), 255);
  EXPECT_EQ(f->FormatTable->box(IecCombo::CountTII)->currentText(), QStringLiteral("4 "));
  EXPECT_EQ(f->FormatTable->box(IecCombo::CountTS)->count(), 3);
  EXPECT_TRUE(f->CmdEnableBox->isChecked());
  EXPECT_TRUE(f->TimeEnableBox->isChecked());
  EXPECT_FALSE(f->CardErrorLabel->isVisibleTo(f));
  EXPECT_EQ(f->PageControl1->tabText(0), QStringLiteral(" Параметры протокола МЭК 870-5-101 "));
  EXPECT_EQ(f->PageControl1->currentIndex(), 0);
  EXPECT_EQ(f->BaseEdits->hexLabel(pkTU)->text(), QStringLiteral("6000"));
  // A new port has no ТИ rows, so no requests are needed.
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("0 запросов"));
  EXPECT_EQ(f->BlockBox->count(), 4);  // no board and the three COM boards
  EXPECT_EQ(f->BlockBox->currentIndex(), 0);
}

TEST_F(SerialFrames, ShowsANewIec104SerialPort) {
  TMEK104Frame* f = open<TMEK104Frame>(addPort<TPortMEK104>());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 34);
  EXPECT_EQ(f->ComboBoxTS->currentText(), QStringLiteral("ASDU 30  (ТС с меткой времени 7 байт)"));
  EXPECT_EQ(f->ComboBoxTI->currentText(), QStringLiteral("Выдавать по 16 параметров"));
  EXPECT_EQ(f->ComboBoxTII->currentText(), QStringLiteral("Выдавать по 8 параметров"));
  EXPECT_EQ(f->EditTimeTI->value(), 1000);
  // The timers are shown in seconds, while the port stores milliseconds.
  EXPECT_EQ(f->Time1Edit->value(), 15);
  EXPECT_EQ(f->Time2Edit->value(), 5);
  EXPECT_EQ(f->Time3Edit->value(), 40);
  EXPECT_EQ(f->MaxKEdit->value(), 12);
  EXPECT_EQ(f->MaxWEdit->value(), 8);
  EXPECT_TRUE(f->CheckCRC->isChecked());
  EXPECT_TRUE(f->FileEnableBox->isChecked());
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("всех ТИ   0 с"));
  // An empty list gives a period of 0 s, which is marked red.
  EXPECT_EQ(color(f->PeriodTILabel), QColor(Qt::red));
}

TEST_F(SerialFrames, ProtocolChoosesTheTabsAndTheBasesOfTheIecKinds) {
  struct Case {
    int protocol;
    bool pages, tab101, tabAddr, iecBases;
  };
  // Protocol 2 shows both tabs and protocol 1 just the address tab, with the ТИИ and МТС bases
  // disabled; protocol 0 hides the pages altogether.
  const Case cases[] = {
      {2, true, true, true, true}, {1, true, false, true, false}, {0, false, false, false, false}};
  auto* pu = addPort<TPortPU>();
  TPUFrame* f = open<TPUFrame>(pu);
  for (const Case& c : cases) {
    choose(f->ProtBox, c.protocol);
    // isVisibleTo tells whether the widget would show if the frame did, so the result does not
    // depend on the window being on screen.
    EXPECT_EQ(f->PageControl1->isVisibleTo(f), c.pages) << c.protocol;
    EXPECT_EQ(f->PageControl1->isTabVisible(0), c.tab101) << c.protocol;
    EXPECT_EQ(f->PageControl1->isTabVisible(1), c.tabAddr) << c.protocol;
    for (int kind : {pkTII, pkMTS}) EXPECT_EQ(f->BaseEdits->edit(kind)->isEnabled(), c.iecBases) << c.protocol;
    EXPECT_TRUE(f->BaseEdits->edit(pkTS)->isEnabled());
  }
  leave();
  // The last case chose protocol 0, and leaving stores it.
  EXPECT_EQ(pu->Protocol, 0);
}

TEST_F(SerialFrames, FirmwareGatesTheControlPointFrame) {
  struct Case {
    uint8_t major, minor;
    bool choices, asdu, addressTab, protocol;
  };
  // The type choices and the ASDU address depend on the major version, 2 against 1. The address
  // tab and the protocol box depend on the minor one as well: 1.26 and 2.5 have them, 1.1 and 2.1
  // do not.
  const Case cases[] = {
      {1, 26, false, false, true, true}, {1, 1, false, false, false, false}, {2, 1, true, true, false, false},
      {2, 5, true, true, true, true}};
  auto* pu = addPort<TPortPU>();
  for (const Case& c : cases) {
    // The version is set before the frame is opened, because the frame is gated by it when shown.
    ctx.Ident.Major = c.major;
    ctx.Ident.Minor = c.minor;
    TPUFrame* f = open<TPUFrame>(pu);
    ASSERT_NE(f, nullptr);
    const std::string v = std::to_string(c.major) + "." + std::to_string(c.minor);
    for (IecCombo b : {IecCombo::RiseTI, IecCombo::CycleTI, IecCombo::AskTI, IecCombo::AskTII})
      EXPECT_EQ(f->FormatTable->box(b)->isEnabled(), c.choices) << v;
    EXPECT_TRUE(f->FormatTable->box(IecCombo::CountTI)->isEnabled());
    EXPECT_EQ(f->AsduAddr101Edit->isVisibleTo(f), c.asdu) << v;
    EXPECT_EQ(f->component<QLabel>(QStringLiteral("Label27"))->isVisibleTo(f), c.asdu) << v;
    EXPECT_EQ(f->PageControl1->isTabVisible(1), c.addressTab) << v;
    EXPECT_EQ(f->ProtBox->isEnabled(), c.protocol) << v;
    // A disabled box still shows the stored protocol, so leaving the frame does not change it.
    EXPECT_EQ(f->ProtBox->currentIndex(), 2) << v;
    leave();
  }
}

TEST_F(SerialFrames, ControlPointReadsBackItsFieldsAndPermissions) {
  struct Case {
    bool commands, timeSync;
    uint16_t flags;
  };
  // The bits are inverted: 2 is set when commands are off and 4 when time sync is off, so both
  // permissions give 0 and neither gives 6.
  const Case cases[] = {{true, true, 0}, {false, true, 2}, {false, false, 6}, {true, false, 4}};
  auto* pu = addPort<TPortPU>();
  for (const Case& c : cases) {
    TPUFrame* f = open<TPUFrame>(pu);
    f->CmdEnableBox->setChecked(c.commands);
    f->TimeEnableBox->setChecked(c.timeSync);
    leave();
    EXPECT_EQ(pu->Flags.Word, c.flags);
  }
  TPUFrame* f = open<TPUFrame>(pu);
  // The last case had time sync off, and a new frame must show that from the stored flags.
  EXPECT_FALSE(f->TimeEnableBox->isChecked());
  f->PlaceEdit->setText(QStringLiteral("Щит"));
  choose(f->ProtBox, 1);
  f->LinkAddr101Edit->setValue(17);
  f->AsduAddr101Edit->setValue(200);
  choose(f->FormatTable->box(IecCombo::AskTS), 30);
  choose(f->FormatTable->box(IecCombo::CountTII), 8);
  f->BaseEdits->edit(pkTS)->setValue(100);
  leave();
  EXPECT_EQ(pu->Place, QStringLiteral("Щит"));
  EXPECT_EQ(pu->Protocol, 1);
  EXPECT_EQ(pu->LinkAddress, 17);
  EXPECT_EQ(pu->AsduAddress, 200);
  EXPECT_EQ(pu->Formats.TsFormat.InterrogationType, 30);
  // One choice is written to two fields, the format's interrogation type and the legacy query, and
  // they must agree.
  EXPECT_EQ(pu->Formats.LegacyTsQuery, 30);
  EXPECT_EQ(pu->Formats.LegacyTiiCount, 8);
  EXPECT_EQ(pu->Bases.ForKind(pkTS), 100);
}

TEST_F(SerialFrames, RequestCountFollowsTheTiFormat) {
  auto* pu = addPort<TPortPU>();
  setRows(pu->ListTI, 20);
  TPUFrame* f = open<TPUFrame>(pu);
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("3 запросов"));  // 20 at 8 per message
  // 20 rows at 16 per message need two messages, since a part-filled message counts as a whole
  // one.
  choose(f->FormatTable->box(IecCombo::CountTI), 16);
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("2 запросов"));
  EXPECT_EQ(pu->Formats.TiFormat.PerMessage, 16);  // written at once
  choose(f->FormatTable->box(IecCombo::CountTI), 24);
  // With rise type 36 the count of 24 is not available, so the box falls back to 16 and the
  // request count is worked out again from that.
  choose(f->FormatTable->box(IecCombo::RiseTI), 36);
  EXPECT_EQ(f->FormatTable->box(IecCombo::CountTI)->currentData().toInt(), 16);
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("2 запросов"));
  // Without a cyclic type the count has no meaning, so the label names the group 2 poll period
  // instead.
  choose(f->FormatTable->box(IecCombo::CycleTI), 0);
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("определяется периодом \"Опроса группы 2\""));
  EXPECT_EQ(pu->Formats.TiFormat.CyclicType, 0);
}

TEST_F(SerialFrames, PeriodOfTheIec104SerialPortFollowsTheIntervalAndThePriorityMarks) {
  struct Case {
    int priority, others;
    const char* text;
    bool red;
  };
  // At the default interval of 1000 ms, 10 rows take 10 s. With priority rows the two groups share
  // the slots, so each takes twice its row count: 3 and 7 give 6 s and 14 s. At 5 and 5 the
  // priority rows are no faster than the others, which is marked red.
  const Case cases[] = {
      {0, 10, "всех ТИ   10 с", false},
      {3, 7, "приоритетных ТИ   6 с\nостальных ТИ   14 с", false},
      {5, 5, "приоритетных ТИ   10 с\nостальных ТИ   10 с", true},
  };
  auto* mek = addPort<TPortMEK104>();
  for (const Case& c : cases) {
    setRows(mek->ListTI, c.priority + c.others);
    // A flag of 1 marks a row as priority; the first rows get it and the rest are cleared.
    for (int i = 0; i < c.priority + c.others; ++i) mek->ListTI->RowFlags[size_t(i)] = i < c.priority ? 1 : 0;
    TMEK104Frame* f = open<TMEK104Frame>(mek);
    EXPECT_EQ(f->PeriodTILabel->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(color(f->PeriodTILabel), QColor(c.red ? Qt::red : Qt::black)) << c.text;
    leave();
  }
  TMEK104Frame* f = open<TMEK104Frame>(mek);
  f->EditTimeTI->setValue(500);
  EXPECT_EQ(mek->TiInterval, 500);  // written at once
  // The port still has the 5 and 5 rows of the last case, so half the interval halves both
  // periods: 5 * 2 * 0.5 s = 5 s.
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("приоритетных ТИ   5 с\nостальных ТИ   5 с"));
}

TEST_F(SerialFrames, Iec104SerialReadsBackAndRefusesTimersBeyondSixteenBits) {
  auto* mek = addPort<TPortMEK104>();
  // 40500 ms is shown as 40 s. Writing that back would give 40000, so an untouched box must leave
  // the stored value alone.
  mek->T3 = 40500;  // a part of a second from a record
  TMEK104Frame* f = open<TMEK104Frame>(mek);
  EXPECT_EQ(f->Time3Edit->value(), 40);
  leave();
  EXPECT_EQ(mek->T3, 40500);  // shown, not changed: kept
  f = open<TMEK104Frame>(mek);
  f->PlaceEdit->setText(QStringLiteral("Щит"));
  choose(f->ComboBoxTS, 1);
  choose(f->ComboBoxTI, 24);
  choose(f->ComboBoxTII, 1);
  // 65 s is the largest that fits: 65000 is within the 16-bit limit of 65535, and 66 s would be
  // 66000.
  f->Time1Edit->setValue(65);
  f->Time2Edit->setValue(66);
  f->Time3Edit->setValue(60000);
  f->MaxKEdit->setValue(50);
  f->MaxWEdit->setValue(0);
  f->CheckCRC->setChecked(false);
  f->FileEnableBox->setChecked(false);
  leave();
  EXPECT_EQ(mek->Place, QStringLiteral("Щит"));
  EXPECT_EQ(mek->TsAsduType, 1);
  EXPECT_EQ(mek->TiTsPerMessage, 24);
  EXPECT_EQ(mek->TiiPerMessage, 1);
  EXPECT_EQ(mek->T1, 65000);
  EXPECT_EQ(mek->T2, 5000);  // refused: kept
  // The refused T3 keeps its exact 40500, including the half second that the box never showed.
  EXPECT_EQ(mek->T3, 40500);
  EXPECT_EQ(mek->K, 50);
  EXPECT_EQ(mek->W, 0);
  EXPECT_EQ(mek->ExtraCrc, 0);
  EXPECT_EQ(mek->Flags.Word, 0);
  // Both refused timers are reported in one message, each with the typed value and the one kept;
  // the accepted T1 is not listed.
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral(
                                "Таймауты T1, T2, T3 не более 65 с:\r\nT2 = 66 с, оставлено 5 с\r\nT3 = 60000 с, оставлено 40 с")});
  f = open<TMEK104Frame>(mek);
  EXPECT_EQ(f->Time1Edit->value(), 65);
  EXPECT_EQ(f->Time2Edit->value(), 5);
  EXPECT_FALSE(f->FileEnableBox->isChecked());
}

TEST_F(SerialFrames, BoardChoiceLinksAndUnlinksThePort) {
  struct Case {
    TPort* port;
    int image;
  };
  auto* pu = addPort<TPortPU>();
  auto* mek = addPort<TPortMEK104>();
  // The order matters: the first port takes a board, and the second is then checked for a shorter
  // list. The image is the node icon expected once the port is linked.
  for (const Case& c : {Case{pu, 13}, Case{mek, 2}}) {
    frame.SelectNode(c.port->Node);
    auto* f = dynamic_cast<TBoardPortFrame*>(widget.currentFrameWidget());
    ASSERT_NE(f, nullptr);
    // The first port took a board: the second is offered the other two.
    const int boards = c.port == pu ? 3 : 2;
    ASSERT_EQ(f->BlockBox->count(), 1 + boards);
    f->BlockBox->setCurrentIndex(1);
    // The handler is called directly with the same index, so the test needs no signal from the
    // box.
    f->BlockBoxChange(1);
    TBlock* linked = c.port->LinkedBlock;
    ASSERT_NE(linked, nullptr);
    // The link is held at both ends, port and board, and the two must agree.
    EXPECT_EQ(linked->LinkedPort, c.port);
    EXPECT_EQ(c.port->Node->imageIndex(), c.image);
  }
  EXPECT_NE(pu->LinkedBlock, mek->LinkedBlock);
  frame.SelectNode(mek->Node);
  auto* f = dynamic_cast<TBoardPortFrame*>(widget.currentFrameWidget());
  // The board is remembered before the unlink, because the port's pointer is cleared and the
  // board's end must be checked too.
  TBlock* was = mek->LinkedBlock;
  // Index 0 is the entry for no board.
  f->BlockBoxChange(0);
  EXPECT_EQ(mek->LinkedBlock, nullptr);
  EXPECT_EQ(was->LinkedPort, nullptr);
  EXPECT_EQ(mek->Node->imageIndex(), 0);
}

TEST_F(SerialFrames, ExportButtonsWriteTheListWithTheirPortsBases) {
  QTemporaryDir dir;
  auto* pu = addPort<TPortPU>();
  auto* mek = addPort<TPortMEK104>();
  pu->Bases.SetForKind(pkTS, 100);
  for (TIecPort* p : {static_cast<TIecPort*>(pu), static_cast<TIecPort*>(mek)}) {
    setRows(p->ListTS, 1);
    // The name is split at its last dot: the part before it goes into the section title, and Пр1
    // becomes the value of the line.
    p->ListTS->Row(0)->Name = QStringLiteral("1_Порт.КП.Пр1");
  }
  struct Case {
    TIecPort* port;
    const char* file;
    const char* line;
  };
  // The key of a line is the port's base plus the row index. Row 0 gives 100 with the base set
  // above and 8192 with the default base of the other port.
  const Case cases[] = {{pu, "pu.ini", "100=Пр1"}, {mek, "mek.ini", "8192=Пр1"}};
  for (const Case& c : cases) {
    frame.SelectNode(c.port->Node);
    auto* f = dynamic_cast<TBoardPortFrame*>(widget.currentFrameWidget());
    ASSERT_NE(f, nullptr);
    f->PlaceEdit->setText(QStringLiteral("Новое место"));
    answer = dir.filePath(QString::fromLatin1(c.file));
    placeAtDialog.clear();
    f->SaveButton->click();
    // The control-point port reads its frame back before the dialog opens.
    if (c.port == pu) {
      EXPECT_EQ(placeAtDialog, QStringLiteral("Новое место"));
    }
    answer.clear();  // cancelled: nothing is written, the name is remembered
    f->SaveButton->click();
    // The file is read after the cancelled second click, so this also shows that the cancel did
    // not damage the first export.
    QFile ini(dir.filePath(QString::fromLatin1(c.file)));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << c.file;
    const QByteArray bytes = ini.readAll();
    EXPECT_TRUE(bytes.contains(cp1251::encode(QStringLiteral("[TS.1_Порт.КП]")))) << c.file;
    EXPECT_TRUE(bytes.contains(cp1251::encode(QString::fromUtf8(c.line)))) << c.file;
    leave();
  }
  ASSERT_EQ(dialogs.size(), 4);
  const QString spec = QStringLiteral("SaveDialog1|Список параметров|*.ini|Все файлы  (*.*)|*.*|ini|");
  EXPECT_EQ(dialogs[0], spec + QStringLiteral("/opt/velto/"));
  // The second dialog of a frame starts at the file saved before. The other port's frame starts in
  // the exe folder again, so the remembered name is not shared between them.
  EXPECT_EQ(dialogs[1], spec + dir.filePath(QStringLiteral("pu.ini")));
  EXPECT_EQ(dialogs[2], spec + QStringLiteral("/opt/velto/"));
  EXPECT_TRUE(boxes.errors().isEmpty());
}
