// The editor frames of the local ports, on the offscreen platform.
#include "local_ports_fixture.h"
#include "model/ui/editor_frame.h"
#include "ports/ui/port_auto_frame.h"
#include "ports/ui/port_frames.h"
#include "ports/ui/port_gps_frame.h"
#include "ports/ui/port_pairs_frame.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

namespace {

// Drives the port editor frames through real widgets on a headless tree. Adding a port selects its
// node and shows its frame; a test then works the controls and calls leave(), which selects the
// root and so makes the frame write its controls back to the port. Port fields are therefore
// checked after leave(), while values set on a port directly must be set after leave() and before
// open(). File dialogs are replaced by a queue of answers and a log of the questions.
class LocalPortFrames : public FramesOn<LocalPortsTest> {
protected:
  LocalPortFrames() : FramesOn(QSize(1100, 700)) {
    PortFrameServices services{frame, nullptr};
    services.exeFolder = dir.path() + QLatin1Char('/');
    // The request is logged before the queue is looked at, so a cancelled dialog counts in `asked`
    // too. An empty queue gives an empty path, which stands for Cancel.
    services.exchangeDialog = [this](QWidget*, bool save, const QString& start) {
      asked.push_back({save, start});
      if (answers.empty()) return QString();
      const QString a = answers.front();
      answers.pop_front();
      return a;
    };
    RegisterPortFrames(frames, services);
  }
  void leave() { frame.SelectNode(root()); }
  QStringList entries(const QListWidget* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->item(i)->text();
    return out;
  }
  // Typing the count changes no records; the button click applies it, so both steps are needed.
  void setCount(TPairFrame* f, int n) {
    f->CountEdit->setValue(n);
    f->CountButton->click();
  }

  QTemporaryDir dir;
  std::deque<QString> answers;
  // First is true for a save dialog and false for a load; second is the path the dialog starts
  // from.
  std::vector<std::pair<bool, QString>> asked;
};

}  // namespace

TEST_F(LocalPortFrames, Ts2FrameSetsTheCountAndEditsTheChosenRecord) {
  TPortTS2* p = add<TPortTS2>(132);
  auto* f = dynamic_cast<TTS2Frame*>(widget.currentFrameWidget());  // adding selects the new port
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 64);
  EXPECT_EQ(f->ListBox->objectName(), QStringLiteral("ListBoxTS2"));
  EXPECT_EQ(f->AddrEdit->text(), QStringLiteral("2"));
  EXPECT_EQ(f->CountEdit->maximum(), 8192);
  setCount(f, 3);
  EXPECT_EQ(entries(f->ListBox), (QStringList{"Пр1", "Пр2", "Пр3"}));
  EXPECT_TRUE(f->Panel2->isHidden());
  EXPECT_EQ(p->SignalList->Count, 3);

  f->ListBox->setCurrentRow(1);
  EXPECT_FALSE(f->Panel2->isHidden());
  // The list row is the index into Records, and ShownRecord points at the port's own record, not a
  // copy.
  EXPECT_EQ(p->ShownRecord, p->Records[1].get());
  EXPECT_EQ(f->TimeDelayEdit->value(), 500);
  f->InverseBoxOn->setChecked(true);
  f->TimeDelayEdit->setValue(900);
  f->ListBox->setCurrentRow(0);  // the record shown so far is read back
  auto& r1 = static_cast<TTS2&>(*p->Records[1]);
  EXPECT_EQ(r1.OnInverse, 1);
  EXPECT_EQ(r1.TransitionTime, 900);
  f->InverseBoxOff->setChecked(true);
  // Record 0 is still on show, with its change held in the controls. No other row is chosen, so
  // leaving the frame is what stores it.
  leave();
  EXPECT_EQ(static_cast<TTS2&>(*p->Records[0]).OffInverse, 1);

  // A new frame shows no record until one is chosen.
  auto* again = open<TTS2Frame>(p);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Panel2->isHidden());
  EXPECT_EQ(p->ShownRecord, nullptr);
  const QRect first = again->ListBox->visualItemRect(again->ListBox->item(0));
  // Items receive the mouse through the list's viewport, and visualItemRect gives viewport
  // coordinates, so the click goes there and not to the list itself.
  QTest::mouseClick(again->ListBox->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(p->ShownRecord, p->Records[0].get());
  EXPECT_FALSE(again->Panel2->isHidden());
  EXPECT_TRUE(again->InverseBoxOff->isChecked());

  // A count typed and not applied is kept, but the group states the records it holds.
  again->CountEdit->setValue(7);
  leave();
  // Three records exist and 7 was typed without the button: PairCount takes the 7, Records keeps
  // its 3, and the saved count field says 3.
  EXPECT_EQ(p->PairCount, 7);
  EXPECT_EQ(p->Records.size(), 3u);
  const Bytes bytes = save(*p);
  const Bytes count = field(13, u16le(3));
  // Looks for the encoded field anywhere in the saved bytes, so its position in the group is left
  // open.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), count.begin(), count.end()), bytes.end());
}

TEST_F(LocalPortFrames, ShrinkingBelowTheShownRecordForgetsIt) {
  TPortTS2* p = add<TPortTS2>(132);
  auto* f = dynamic_cast<TTS2Frame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  setCount(f, 3);
  f->ListBox->setCurrentRow(2);
  // This change sits in the controls of the third record, which the next step removes. It must be
  // dropped with the record and not land in the one that remains.
  f->InverseBoxOff->setChecked(true);
  setCount(f, 1);
  EXPECT_EQ(p->ShownRecord, nullptr);
  EXPECT_TRUE(f->Panel2->isHidden());
  EXPECT_EQ(entries(f->ListBox), QStringList{"Пр1"});
  // Reading the frame back now writes into no freed record (the sanitizers watch).
  leave();
  ASSERT_EQ(p->Records.size(), 1u);
  EXPECT_EQ(static_cast<TTS2&>(*p->Records[0]).OffInverse, 0);
}

TEST_F(LocalPortFrames, DropOnANameFieldLinksTheSelectedStorageSignal) {
  TPortTS2* p = add<TPortTS2>(132);
  auto* f = dynamic_cast<TTS2Frame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  setCount(f, 2);
  // With no record shown there is nothing to link to, so the drag is refused until a row is
  // chosen.
  EXPECT_FALSE(f->NameOffDragOver());
  f->ListBox->setCurrentRow(1);
  EXPECT_TRUE(f->NameOffDragOver());
  selectInStorage(pkTS, diList()->Row(4));
  // The side passed in decides the target, not the handler's name: SideOn fills NameOn and leaves
  // NameOff empty.
  f->NameOffDragDrop(SideOn);
  EXPECT_EQ(f->NameOn->text(), diList()->Row(4)->Name);
  EXPECT_TRUE(f->NameOff->text().isEmpty());
  // The record points at the storage's own row, so the pointers are compared and not just the
  // names.
  EXPECT_EQ(p->Records[1]->OnSignal, diList()->Row(4));
  f->ListBox->setCurrentRow(0);
  EXPECT_TRUE(f->NameOn->text().isEmpty());
  f->ListBox->setCurrentRow(1);
  EXPECT_EQ(f->NameOn->text(), diList()->Row(4)->Name);
}

TEST_F(LocalPortFrames, DeleteButtonAsksAndRemovesTheShownRecord) {
  TPortTS2* p = add<TPortTS2>(132);
  auto* f = dynamic_cast<TTS2Frame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  setCount(f, 3);
  f->ListBox->setCurrentRow(1);
  f->SpeedButton1->click();  // answered no
  EXPECT_EQ(boxes.questions(), QStringList{QStringLiteral("Удалить сигнал Пр2 ?")});
  EXPECT_EQ(p->Records.size(), 3u);
  boxes.answer(mrOk);
  f->SpeedButton1->click();
  // The remaining records keep their names; Пр3 does not become Пр2.
  EXPECT_EQ(entries(f->ListBox), (QStringList{"Пр1", "Пр3"}));
  EXPECT_EQ(f->CountEdit->value(), 2);
  EXPECT_EQ(p->PairCount, 2);
  EXPECT_TRUE(f->Panel2->isHidden());
  EXPECT_EQ(p->ShownRecord, nullptr);
}

TEST_F(LocalPortFrames, Tu2FrameEditsTheCommandOfEachSide) {
  TPortTU2* p = add<TPortTU2>(133);
  auto* f = dynamic_cast<TTU2Frame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 65);
  EXPECT_EQ(f->CommandBoxOff->title(), QStringLiteral(" Команда ТУ "));
  setCount(f, 1);
  f->ListBox->setCurrentRow(0);
  EXPECT_EQ(f->CommandOff->checkedId(), 1);
  EXPECT_EQ(f->CommandOn->checkedId(), 1);
  // Only the Off side is changed, so the On side must come back with its initial 1.
  f->CommandOff->button(0)->click();
  leave();
  EXPECT_EQ(static_cast<TTU2&>(*p->Records[0]).OffCommand, 0);
  EXPECT_EQ(static_cast<TTU2&>(*p->Records[0]).OnCommand, 1);
}

TEST_F(LocalPortFrames, PortMenuEntryFollowsThePortsLife) {
  frame.SelectNode(proc());
  // Looks the entry up on each call, so no pointer into an earlier state of the menu is kept.
  auto entry = [&] { return widget.popupMenu()->findChild<QAction*>(QStringLiteral("MenuPortTS2")); };
  ASSERT_NE(entry(), nullptr);
  EXPECT_TRUE(entry()->isEnabled());
  TPortTS2* p = add<TPortTS2>(132);
  frame.SelectNode(proc());
  EXPECT_FALSE(entry()->isEnabled());
  frame.SelectNode(p->Node);
  // Deletion acts on the selected node, hence the selection just before it. The port pointer must
  // not be used from here on.
  frame.DeleteCurrent();
  frame.SelectNode(proc());
  EXPECT_TRUE(entry()->isEnabled());
}

TEST_F(LocalPortFrames, AutoFrameExportsAndImportsThroughItsDialogs) {
  TPortAuto* p = add<TPortAuto>(117);
  auto* f = dynamic_cast<TAutoFrame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 12);
  f->AutoCheck->setChecked(true);

  const QString path = dir.filePath(QStringLiteral("exchange.ini"));
  f->SaveButton->click();  // cancelled: nothing written, nothing remembered
  EXPECT_FALSE(QFile::exists(path));
  answers.push_back(path);
  f->SaveButton->click();
  ASSERT_TRUE(QFile::exists(path));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appends the signal sections to the exported file, in the Windows-1251 encoding, so the
    // import below has names to read.
    file.write(cp1251::encode(QStringLiteral("[TS_out]\r\n1=Авария\r\n[TU_out]\r\n1=Пуск\r\n")));
  }
  answers.push_back(path);
  f->LoadButton->click();
  // Three clicks, three requests. The second still starts in the program folder because the
  // cancelled first one left no path behind; the third starts at the path the save used.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_TRUE(asked[0].first);
  EXPECT_EQ(asked[0].second, dir.path() + QLatin1Char('/'));
  EXPECT_EQ(asked[1].second, dir.path() + QLatin1Char('/'));
  EXPECT_FALSE(asked[2].first);
  EXPECT_EQ(asked[2].second, path);
  ASSERT_TRUE(p->ListTS && p->ListTU);
  EXPECT_EQ(p->ListTS->Row(0)->Name, QStringLiteral("Авария"));
  EXPECT_EQ(p->ListTU->Row(0)->Name, QStringLiteral("Пуск"));

  // A file that cannot be read is said so, and changes nothing.
  answers.push_back(dir.filePath(QStringLiteral("missing.ini")));
  f->LoadButton->click();
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("не прочитан")));
  // The lists made by the earlier import outlive the failed one.
  EXPECT_NE(p->ListTS, nullptr);
  leave();
  EXPECT_EQ(p->AutoEnabled, 1);
}

TEST_F(LocalPortFrames, ALookKeepsAGpsPeriodOfNoWholeMinuteAndAZoneAboveTheRange) {
  TPortGPS* p = add<TPortGPS>(120);
  leave();
  // The period is in milliseconds and the editor works in minutes: 90000 is one and a half, which
  // the editor cannot show. It must survive a visit without an edit, while 2 typed below is stored
  // as 120000.
  p->TimeSyncPeriod = 90000;
  p->TimeZone = 30;
  auto* f = open<TGPSFrame>(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TimeZoneEdit->value(), 30);
  leave();
  EXPECT_EQ(p->TimeSyncPeriod, 90000u);
  EXPECT_EQ(p->TimeZone, 30);
  f = open<TGPSFrame>(p);
  f->TimeGPSEdit->setValue(2);
  f->TimeZoneEdit->setValue(5);
  leave();
  EXPECT_EQ(p->TimeSyncPeriod, 120000u);
  EXPECT_EQ(p->TimeZone, 5);
}

TEST_F(LocalPortFrames, GpsFrameShowsALoadedNmeaPortAndReadsMinutesBack) {
  TPortGPS* p = add<TPortGPS>(120);
  leave();  // as loaded: values the editor has not shown yet
  p->Protocol = 1;
  p->UdpPort = 5000;
  p->ServerAddress = 0xC0A8010A;
  auto* f = open<TGPSFrame>(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 36);
  EXPECT_EQ(f->ProtBox->currentText(), QStringLiteral("NMEA 0183"));
  EXPECT_FALSE(f->ProtBox->isEnabled());  // the tree disables it
  EXPECT_FALSE(f->LabelIP->isEnabled());
  EXPECT_FALSE(f->findChild<QSpinBox*>(QStringLiteral("AddrEdit4"))->isEnabled());
  // AddrEdit4 holds the highest byte of the address (0xC0 = 192) and AddrEdit1 the lowest (0x0A =
  // 10).
  EXPECT_EQ(f->findChild<QSpinBox*>(QStringLiteral("AddrEdit4"))->value(), 192);
  EXPECT_EQ(f->findChild<QSpinBox*>(QStringLiteral("AddrEdit1"))->value(), 10);
  EXPECT_EQ(f->PortEdit->value(), 5000);  // showing keeps the stored port
  EXPECT_EQ(f->TimeGPSEdit->value(), 60);
  // 65535 minutes are 65535 * 60000 = 3932100000 ms, which fits an unsigned 32-bit field but not a
  // signed one.
  f->TimeGPSEdit->setValue(65535);
  f->TimeZoneEdit->setValue(24);
  // AddrEdit3 is the second-highest byte, so 0xC0A8010A becomes 0xC000010A. The value is read back
  // although the address controls are disabled.
  f->findChild<QSpinBox*>(QStringLiteral("AddrEdit3"))->setValue(0);
  leave();
  EXPECT_EQ(p->TimeSyncPeriod, 3932100000u);
  EXPECT_EQ(p->TimeZone, 24);
  EXPECT_EQ(p->Protocol, 1);
  EXPECT_EQ(p->UdpPort, 5000);
  EXPECT_EQ(p->ServerAddress, 0xC000010Au);

  f = open<TGPSFrame>(p);
  ASSERT_NE(f, nullptr);
  // The box is disabled, so its handler is called directly. A change of protocol replaces the port
  // number, unlike opening the frame, which kept 5000.
  f->ProtBoxChange(0);
  EXPECT_EQ(f->PortEdit->value(), 123);
  EXPECT_TRUE(f->LabelIP->isEnabled());
  f->ProtBoxChange(1);
  EXPECT_EQ(f->PortEdit->value(), 10110);
}
