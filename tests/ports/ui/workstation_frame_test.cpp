// The workstation's editor frame on the offscreen platform: what it shows,
// what it reads back, the format table's rules, the ТИ period, firmware
// gating and the two export buttons.
#include "model/ui/editor_frame.h"
#include "ports/ui/iec_widgets.h"
#include "ports/ui/port_frames.h"
#include "ports/ui/workstation_frame.h"
#include "shell/main_commands.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"
#include "workstation_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

struct DialogCall {
  QString objectName;
  QString suffix;
  QString start;
};

// Puts the editor frame over the Workstation tree. A test makes a workstation with add(), shows it
// with open(), changes widgets, then calls leave() before it checks what reached the model.
class PcFrame : public FramesOn<Workstation> {
protected:
  PcFrame() : FramesOn(QSize(1100, 800)) {
    // The file dialog is replaced by a function that logs what it was asked and returns answer, so
    // no window blocks the run. It reaches calls and answer through this, and both are declared
    // further down, so it must not run before the fixture is fully built.
    RegisterPortFrames(frames, {frame, nullptr, QStringLiteral("/opt/velto/"),
                                [this](const FileDialogSpec& spec, QWidget*, const QString& start) {
                                  calls.push_back({spec.objectName, spec.defaultSuffix, start});
                                  return answer;
                                }});
  }
  TPCFrame* open(TPC* pc) { return FramesOn::open<TPCFrame>(pc); }
  // Selecting the IP port's node takes the frame off the workstation, which is what makes it write
  // its widgets back.
  void leave() { frame.SelectNode(ip().Node); }
  QSpinBox* spin(TEditorFrame* f, const char* name) { return f->component<QSpinBox>(QString::fromLatin1(name)); }
  QComboBox* box(TPCFrame* f, IecCombo c) { return f->FormatTable->box(c); }
  // Selects by the stored protocol byte rather than by the text. findData gives -1 for a value the
  // box does not offer, and that index would clear the box, so pass offered values.
  static void choose(QComboBox* b, int value) { b->setCurrentIndex(b->findData(value)); }

  std::vector<DialogCall> calls;
  QString answer;
};

}  // namespace

TEST_F(PcFrame, ShowsANewWorkstation) {
  // Set before add(), because the workstation takes its ASDU address from the controller when it
  // is created.
  processor().ControllerAddress = 5;
  TPCFrame* f = open(add());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 30);
  EXPECT_EQ(f->AsduAddrEdit->value(), 5);
  // The creation address 0xC0A80100 is split with its highest byte in AddrEdit4 and its lowest in
  // AddrEdit1, hence 192, 1 and 0.
  EXPECT_EQ(spin(f, "AddrEdit4")->value(), 192);
  EXPECT_EQ(spin(f, "AddrEdit2")->value(), 1);
  EXPECT_EQ(spin(f, "AddrEdit1")->value(), 0);
  EXPECT_EQ(spin(f, "GatewayEdit4")->value(), 0);
  // Timers are stored in milliseconds and shown in seconds, so 15000 appears as 15.
  EXPECT_EQ(f->Time1Edit->value(), 15);
  EXPECT_EQ(f->Time2Edit->value(), 5);
  EXPECT_EQ(f->Time3Edit->value(), 40);
  EXPECT_EQ(f->MaxKEdit->value(), 12);
  EXPECT_EQ(f->MaxWEdit->value(), 8);
  EXPECT_EQ(f->EditTimeTI->value(), 100);
  EXPECT_TRUE(f->FileEnableBox->isChecked() && f->CmdEnableBox->isChecked() && f->TimeEnableBox->isChecked());
  EXPECT_EQ(box(f, IecCombo::CountTS)->currentText(), QStringLiteral("8 "));
  EXPECT_EQ(box(f, IecCombo::AskTS)->currentText(), QStringLiteral("ТС (1,3)"));
  EXPECT_EQ(box(f, IecCombo::RiseTI)->currentText(), QStringLiteral("Авто (11,13,15)"));
  EXPECT_EQ(box(f, IecCombo::AskTI)->currentText(), QStringLiteral("Откл"));
  EXPECT_EQ(box(f, IecCombo::CountTII)->currentText(), QStringLiteral("8 "));
  EXPECT_EQ(box(f, IecCombo::AskTII)->currentText(), QStringLiteral("Откл"));
  EXPECT_EQ(f->PageControl1->tabText(0), QStringLiteral(" Параметры протокола МЭК 870-5-104 "));
  EXPECT_TRUE(f->PageControl1->isTabVisible(1));
  EXPECT_EQ(f->BaseEdits->edit(pkMTS)->value(), 49152);
  EXPECT_EQ(f->BaseEdits->hexLabel(pkTII)->text(), QStringLiteral("A000"));
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("0 с"));
}

TEST_F(PcFrame, ReadsBackAndRenamesTheLinkStatusSignal) {
  TPC* pc = add();
  TPCFrame* f = open(pc);
  f->PlaceEdit->setText(QStringLiteral("Щит"));
  spin(f, "AddrEdit4")->setValue(10);
  spin(f, "AddrEdit1")->setValue(7);
  f->AsduAddrEdit->setValue(300);
  f->Time1Edit->setValue(30);
  f->MaxWEdit->setValue(50);
  f->CmdEnableBox->setChecked(false);
  choose(box(f, IecCombo::AskTS), 30);
  choose(box(f, IecCombo::CountTII), 16);
  f->BaseEdits->edit(pkTS)->setValue(100);
  EXPECT_EQ(f->BaseEdits->hexLabel(pkTS)->text(), QStringLiteral("0064"));
  leave();
  EXPECT_EQ(pc->Place, QStringLiteral("Щит"));
  // Bytes 4 and 1 were edited, the two between them were not: 0xC0A80100 becomes 0x0AA80107.
  EXPECT_EQ(pc->PcAddress, 0x0AA80107u);
  EXPECT_EQ(pc->AsduAddress, 300);
  EXPECT_EQ(pc->T1, 30000u);
  EXPECT_EQ(pc->W, 50);
  // The word is 1 with all three boxes checked; clearing the command box adds 2.
  EXPECT_EQ(pc->Flags.Word, 3);
  EXPECT_EQ(pc->Formats.TsFormat.InterrogationType, 30);
  EXPECT_EQ(pc->Bases.ForKind(pkTS), 100);
  // The single-byte fields follow the blocks when the frame is read back.
  EXPECT_EQ(pc->Formats.LegacyTsQuery, 30);
  EXPECT_EQ(pc->Formats.LegacyTiiCount, 16);
  // With a place entered the signal's name ends in that place; without one it ends in the
  // workstation's number.
  EXPECT_EQ(ip().LinkStatusList->Row(0)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Щит"));
}

TEST_F(PcFrame, TimeTaggedChoicesLimitTheCountsAndThePeriodFollows) {
  TPC* pc = add();
  QStringList names;
  for (int i = 0; i < 250; ++i) names << QStringLiteral("ТИ%1").arg(i);
  // The names go in before open(), so the label's first text already counts 250 rows.
  setNames(pc->ListTI, names);
  TPCFrame* f = open(pc);
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("3 с"));  // 100 ms × 250 / 1000 / 8

  // 100 × 250 / 1000 is 25, and 25 / 24 gives 1 in integers.
  choose(box(f, IecCombo::CountTI), 24);
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("1 с"));
  // Type 36 pulls the count of 24 down to 16. The period is then 25 / 16 = 1, the same text as
  // before, so the box and the stored block are what prove the change.
  choose(box(f, IecCombo::RiseTI), 36);
  EXPECT_EQ(box(f, IecCombo::CountTI)->currentData().toInt(), 16);
  EXPECT_EQ(pc->Formats.TiFormat.PerMessage, 16);  // written at once
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("1 с"));

  choose(box(f, IecCombo::CountTS), 24);
  choose(box(f, IecCombo::AskTS), 30);
  EXPECT_EQ(box(f, IecCombo::CountTS)->currentData().toInt(), 16);

  // With the cyclic type off the interval no longer sets the period, so the label shows a fixed
  // text that a new interval must not overwrite.
  choose(box(f, IecCombo::CycleTI), 0);
  const QString group2 = QStringLiteral("определяется периодом \"Опроса группы 2\"");
  EXPECT_EQ(f->PeriodTILabel->text(), group2);
  f->EditTimeTI->setValue(700);
  EXPECT_EQ(f->PeriodTILabel->text(), group2);
  // Unlike the limited count, an edited interval waits in the widget until the frame is left.
  EXPECT_EQ(pc->TiInterval, 100);
  leave();
  EXPECT_EQ(pc->TiInterval, 700);
  EXPECT_EQ(pc->Formats.TiFormat.CyclicType, 0);
}

TEST_F(PcFrame, BytesNoEntryOffersAreShownAndKept) {
  TPC* pc = add();
  // In block order: 0 per message, sporadic 99, cyclic 11, interrogation 0. The cyclic type stays
  // on so that the label computes a period and meets the count of 0 as divisor.
  pc->Formats.TiFormat = {0, 99, 11, 0, 22, 0};
  pc->Formats.TsFormat.InterrogationType = 255;
  setNames(pc->ListTI, {QStringLiteral("a"), QStringLiteral("b")});
  TPCFrame* f = open(pc);
  EXPECT_EQ(box(f, IecCombo::RiseTI)->currentText(), QStringLiteral("99"));
  EXPECT_EQ(box(f, IecCombo::CountTI)->currentText(), QStringLiteral("0"));
  EXPECT_EQ(f->PeriodTILabel->text(), QStringLiteral("0 с"));  // no division by a count of 0
  leave();
  EXPECT_EQ(pc->Formats.TiFormat.SporadicType, 99);
  EXPECT_EQ(pc->Formats.TiFormat.PerMessage, 0);
  EXPECT_EQ(pc->Formats.TsFormat.InterrogationType, 255);
}

TEST_F(PcFrame, AViewKeepsStoredValuesTheEditsCannotShowAndTimersToTheMillisecond) {
  TPC* pc = add();
  pc->AsduAddress = 0;
  pc->TiInterval = 65000;
  // 15500 and 999 are not whole seconds. Writing back the seconds shown would alter them, so an
  // untouched timer has to keep its milliseconds.
  pc->T1 = 15500;
  pc->T2 = 999;
  pc->K = 200;
  pc->W = 77;
  open(pc);
  leave();
  EXPECT_EQ(pc->AsduAddress, 0);
  EXPECT_EQ(pc->TiInterval, 65000);
  EXPECT_EQ(pc->T1, 15500u);
  EXPECT_EQ(pc->T2, 999u);
  EXPECT_EQ(pc->K, 200);
  EXPECT_EQ(pc->W, 77);
  // A timer the user changes takes whole seconds.
  TPCFrame* f = open(pc);
  f->Time1Edit->setValue(20);
  leave();
  EXPECT_EQ(pc->T1, 20000u);
  EXPECT_EQ(pc->T2, 999u);
}

TEST_F(PcFrame, FirmwareGatesTheTransmissionChoicesAndTheAddressTab) {
  struct Case {
    uint8_t major, minor;
    bool choices, addressTab;
  };
  // The choices are enabled from major 2 on, while the address tab is missing in 2.1 but present
  // in 2.2, so the minor number counts too.
  const Case cases[] = {{1, 26, false, true}, {2, 1, true, false}, {2, 2, true, true}, {3, 0, true, true}};
  TPC* pc = add();
  for (const Case& c : cases) {
    // The version is set before open(), since the frame applies it when shown; leave() at the end
    // of the pass lets the next open() show the workstation afresh.
    ctx.Ident.Major = c.major;
    ctx.Ident.Minor = c.minor;
    TPCFrame* f = open(pc);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(box(f, IecCombo::RiseTI)->isEnabled(), c.choices) << int(c.major) << '.' << int(c.minor);
    EXPECT_EQ(box(f, IecCombo::AskTII)->isEnabled(), c.choices);
    EXPECT_TRUE(box(f, IecCombo::CountTI)->isEnabled());
    EXPECT_EQ(f->PageControl1->isTabVisible(1), c.addressTab) << int(c.major) << '.' << int(c.minor);
    leave();
  }
}

TEST_F(PcFrame, ExportButtonsAskForTheirOwnFilesAndWriteThem) {
  QTemporaryDir dir;
  TPC* pc = add();
  setNames(pc->ListTS, {QStringLiteral("1_Порт.Пр1")});
  TPCFrame* f = open(pc);
  // No leave() follows, so the place can reach the model only through the read-back an export
  // does.
  f->PlaceEdit->setText(QStringLiteral("Щит"));

  answer = dir.filePath(QStringLiteral("ws.xml"));
  f->SaveButtonXML->click();
  answer = dir.filePath(QStringLiteral("ws.ini"));
  f->SaveButtonINI->click();
  answer.clear();  // cancelled: nothing is written
  f->SaveButtonXML->click();
  f->SaveButtonINI->click();

  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].objectName, QStringLiteral("SaveDialog1"));
  EXPECT_EQ(calls[0].suffix, QStringLiteral("xml"));
  EXPECT_EQ(calls[0].start, QStringLiteral("/opt/velto/"));
  EXPECT_EQ(calls[1].objectName, QStringLiteral("SaveDialog2"));
  EXPECT_EQ(calls[1].suffix, QStringLiteral("ini"));
  EXPECT_EQ(calls[1].start, QStringLiteral("/opt/velto/"));
  // Each button starts from its own last file: the INI export in between did not change where the
  // XML dialog opens.
  EXPECT_EQ(calls[2].start, dir.filePath(QStringLiteral("ws.xml")));
  EXPECT_EQ(calls[3].start, dir.filePath(QStringLiteral("ws.ini")));
  EXPECT_TRUE(boxes.errors().isEmpty());

  QFile xml(dir.filePath(QStringLiteral("ws.xml")));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  // The XML export reads the frame back first.
  EXPECT_TRUE(xml.readAll().contains(cp1251::encode(QStringLiteral("<Item name=\"Пр1\" address=\"0\" />"))));
  EXPECT_EQ(pc->Place, QStringLiteral("Щит"));
  QFile ini(dir.filePath(QStringLiteral("ws.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // The INI key is the full address: ТС base 0x2000 plus row 0 is 8192. In both files the name
  // loses its port prefix.
  EXPECT_TRUE(ini.readAll().contains(cp1251::encode(QStringLiteral("8192=Пр1"))));
}
