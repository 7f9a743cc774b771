// The ТИ and ТУ signal dialogs, driven as the user drives them.
#include "list_fixture.h"
#include "platform/inifile.h"
#include "platform/codec.h"
#include "support/ui_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the ТИ and ТУ dialogs through their widgets and checks the signals, the shared template in
// ctx.Storage and the reference counts of linked ТС signals. The run helpers register an action
// with whenShown before calling Execute, which returns once the action has closed the dialog, so
// texts are copied out inside the action. Edits reach a signal only on acceptance, while
// calculator texts stay in the dialog object and the template stays in Storage across runs.
class EditorsUi : public ListUi {
protected:
  TParam& sig() { return *ti->Items[1]; }
  // Runs the ТИ dialog with `act` applied to it once it is up.
  int runTi(TEditorTI& d, TParam& p, std::function<void(TEditorTI&)> act) {
    auto shown = whenShown<TEditorTI>([act](TEditorTI* d) { act(*d); });
    return d.ExecuteEditorTI(p);
  }
  int runTu(TParam& p, std::function<void(TEditorTU&)> act) {
    auto shown = whenShown<TEditorTU>([act](TEditorTU* d) { act(*d); });
    return editorTU.ExecuteEditorTU(p);
  }
  // Only fills the four calculator boxes. Gain and Offset stay as they are until SetupButton is
  // clicked.
  static void setCalc(TEditorTI& d, const char* min, const char* max, const char* low, const char* high) {
    d.MinEdit->setEditText(QString::fromUtf8(min));
    d.MaxEdit->setEditText(QString::fromUtf8(max));
    d.LowEdit->setEditText(QString::fromUtf8(low));
    d.HiEdit->setEditText(QString::fromUtf8(high));
  }
};

// Copies the items out as strings, so that a list can be compared after the dialog has closed.
QStringList entries(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

}  // namespace

TEST_F(EditorsUi, PresetsComeFromTheSettingsOnceAndOnlyOffer) {
  IniFile ini;
  // There is deliberately no key for the maximum here: MaxEdit has to start with an empty list, so
  // that a late addition to the settings would be noticed.
  ini.loadData(cp1251::encode(QStringLiteral("[EditorTI]\r\nМинимум квантов=0;;819;\r\nВерхний предел=100;50\r\n")));
  TEditorTI d(ctx, &ini);
  QStringList mins, highs, maxes;
  QString minText;
  runTi(d, sig(), [&](TEditorTI& e) {
    mins = entries(e.MinEdit);
    highs = entries(e.HiEdit);
    maxes = entries(e.MaxEdit);
    minText = e.MinEdit->currentText();
    // 4 is not among the presets. It must be accepted and kept, since the presets are suggestions
    // and not a closed list.
    e.MinEdit->setEditText(QStringLiteral("4"));
    e.BitBtn1->click();
  });
  EXPECT_EQ(mins, (QStringList{"0", "819"}));  // empty parts are skipped
  EXPECT_EQ(highs, (QStringList{"100", "50"}));
  EXPECT_TRUE(maxes.isEmpty());
  EXPECT_EQ(minText, QStringLiteral("0"));

  // Read once per run; what the user typed stays for the next signal.
  ini.writeString(QStringLiteral("EditorTI"), QStringLiteral("Максимум квантов"), QStringLiteral("4095"));
  runTi(d, sig(), [&](TEditorTI& e) {
    maxes = entries(e.MaxEdit);
    minText = e.MinEdit->currentText();
    e.BitBtn1->click();
  });
  // The key for the maximum was written to the ini before this second run, so a list that is still
  // empty shows that the dialog did not read its presets again.
  EXPECT_TRUE(maxes.isEmpty());
  EXPECT_EQ(minText, QStringLiteral("4"));
}

TEST_F(EditorsUi, CalculatorFillsTheEditsAndAcceptingAssigns) {
  sig().TIGroupName = QStringLiteral("Котлы");
  QString gain, offset, caption, groupText;
  QStringList groupsShown;
  const int r = runTi(editorTI, sig(), [&](TEditorTI& e) {
    groupsShown = entries(e.GroupEdit);
    groupText = e.GroupEdit->currentText();
    caption = e.windowTitle();
    setCalc(e, "819", "4095", "0", "100");
    e.SetupButton->click();
    gain = e.GainEdit->text();
    offset = e.OffsetEdit->text();
    e.BitBtn2->click();
  });
  EXPECT_EQ(r, TEditorTI::Accepted);
  // The span 0..100 over 4095 - 819 = 3276 quanta gives 0.03052503, rounded to six significant
  // digits. The offset moves 819 quanta to the low limit: 0 - 819 * 100 / 3276 = -25.
  EXPECT_EQ(gain, QStringLiteral("0.030525"));
  EXPECT_EQ(offset, QStringLiteral("-25"));
  EXPECT_EQ(sig().Gain, 0.030525f);
  EXPECT_EQ(sig().Offset, -25.0f);
  EXPECT_EQ(sig().TIGroupName, QStringLiteral("Котлы"));
  EXPECT_EQ(groupsShown, (QStringList{"", "Насосы", "Котлы"}));
  EXPECT_EQ(groupText, QStringLiteral("Котлы"));
  EXPECT_EQ(caption, QStringLiteral("Настройка параметра ТИ  1_Плата.Пр2"));

  // Shown again: the signal's values in "%.6g", the calculator as it was left.
  QString min;
  runTi(editorTI, sig(), [&](TEditorTI& e) {
    gain = e.GainEdit->text();
    // This text belongs to the dialog and not to the signal, so it is still there after the
    // accepted run.
    min = e.MinEdit->currentText();
    e.BitBtn1->click();
  });
  EXPECT_EQ(gain, QStringLiteral("0.030525"));
  EXPECT_EQ(min, QStringLiteral("819"));
}

TEST_F(EditorsUi, EqualRangeIsRefusedAndNothingChanges) {
  sig().Gain = 2;
  QString gain;
  runTi(editorTI, sig(), [&](TEditorTI& e) {
    // The two texts differ but convert to the same number. A comparison of strings would miss this
    // and let the calculation divide by zero.
    setCalc(e, "4095", "4095,0", "0", "100");
    e.SetupButton->click();
    gain = e.GainEdit->text();
    e.BitBtn1->click();
  });
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Ошибка. Минимум и максимум квантов должны быть разными.")});
  // The box still shows the signal's own value, so the refusal happens before anything is written
  // to the edits.
  EXPECT_EQ(gain, QStringLiteral("2"));
  EXPECT_EQ(sig().Gain, 2.0f);
}

TEST_F(EditorsUi, AcceptingChecksBothNumbersBeforeAssigningEither) {
  sig().Gain = 2;
  sig().Offset = 3;
  bool stillOpen = false;
  const int r = runTi(editorTI, sig(), [&](TEditorTI& e) {
    // The good number is in the first box and the bad one in the second. If acceptance assigned
    // while converting, Gain would already be 7 when Offset fails, and the later cancel could not
    // undo it.
    e.GainEdit->setText(QStringLiteral("7"));
    e.OffsetEdit->setText(QStringLiteral("abc"));
    e.BitBtn2->click();
    stillOpen = e.isVisible();
    EXPECT_EQ(e.focusWidget(), e.OffsetEdit);  // the dialog's own, active or not
    e.BitBtn1->click();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(r, TEditorTI::Cancelled);
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Ошибка значения!")});
  EXPECT_EQ(sig().Gain, 2.0f);
  EXPECT_EQ(sig().Offset, 3.0f);

  // A comma is as good as a point.
  runTi(editorTI, sig(), [&](TEditorTI& e) {
    e.GainEdit->setText(QStringLiteral("1,5"));
    e.OffsetEdit->setText(QStringLiteral("-0.25"));
    e.BitBtn2->click();
  });
  EXPECT_EQ(sig().Gain, 1.5f);
  EXPECT_EQ(sig().Offset, -0.25f);
}

TEST_F(EditorsUi, LeavingABadNumberReportsAndKeepsTheFocus) {
  runTi(editorTI, sig(), [&](TEditorTI& e) {
    e.GainEdit->setText(QString());
    // The handler is called directly because its return value tells whether the box may be left.
    // Empty text counts as a bad number here, while the older dialog turns it into 0.
    EXPECT_FALSE(e.GainEditExit(e.GainEdit));
    e.GainEdit->setText(QStringLiteral("0,5"));
    EXPECT_TRUE(e.GainEditExit(e.GainEdit));
    e.BitBtn1->click();
  });
  // Exactly one message: the valid "0,5" adds none, and neither does cancelling.
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Ошибка значения!")});
}

TEST_F(EditorsUi, TemplateCopiesValuesBetweenSignals) {
  int buttonsChanged = 0;
  ctx.Storage->ButtonsChanged = [&] { ++buttonsChanged; };
  bool getEnabled = true;
  runTi(editorTI, sig(), [&](TEditorTI& e) {
    getEnabled = e.GetTemplateButton->isEnabled();
    // The template is taken from the texts in the edits, not from the signal, whose Gain is still
    // 0 at this point.
    e.GainEdit->setText(QStringLiteral("4"));
    e.OffsetEdit->setText(QStringLiteral("-1"));
    e.GroupEdit->setEditText(QStringLiteral("Насосы"));
    e.SetTemplateButton->click();
    e.BitBtn1->click();
  });
  EXPECT_FALSE(getEnabled);
  EXPECT_TRUE(ctx.Storage->TiTemplateStored);
  // Storing the template notifies once, and closing the dialog afterwards adds no further call.
  EXPECT_EQ(buttonsChanged, 1);
  EXPECT_EQ(ctx.Storage->Template.Gain, 4.0f);
  EXPECT_EQ(ctx.Storage->Template.Group, QStringLiteral("Насосы"));
  EXPECT_EQ(sig().Gain, 0.0f);  // cancelled: the signal itself is unchanged

  TParam& other = *ti->Items[2];
  runTi(editorTI, other, [&](TEditorTI& e) {
    getEnabled = e.GetTemplateButton->isEnabled();
    // Fetching fills the edits only; the values reach the second signal through the acceptance
    // that follows.
    e.GetTemplateButton->click();
    e.BitBtn2->click();
  });
  EXPECT_TRUE(getEnabled);
  EXPECT_EQ(other.Gain, 4.0f);
  EXPECT_EQ(other.Offset, -1.0f);
  EXPECT_EQ(other.TIGroupName, QStringLiteral("Насосы"));
  // The callback holds a reference to the local buttonsChanged, so it is removed before that
  // variable goes out of scope; a later call would write to a dead variable.
  ctx.Storage->ButtonsChanged = nullptr;
}

TEST_F(EditorsUi, GoToGroupsChangesNothing) {
  sig().Gain = 1;
  const int r = runTi(editorTI, sig(), [](TEditorTI& e) {
    e.GainEdit->setText(QStringLiteral("9"));
    // This button closes the dialog with a result of its own, and the 9 typed before it must be
    // dropped just as on cancel.
    e.GoGroupButton->click();
  });
  EXPECT_EQ(r, TEditorTI::GoToGroups);
  EXPECT_EQ(sig().Gain, 1.0f);
}

TEST_F(EditorsUi, EscapeCancelsBothDialogs) {
  sig().Gain = 1;
  EXPECT_EQ(runTi(editorTI, sig(), [](TEditorTI& e) {
              e.GainEdit->setText(QStringLiteral("9"));
              QTest::keyClick(&e, Qt::Key_Escape);
            }),
            TEditorTI::Cancelled);
  EXPECT_EQ(sig().Gain, 1.0f);
  // The ТУ dialog reports cancellation as 2.
  EXPECT_EQ(runTu(*tu->Items[0], [](TEditorTU& e) { QTest::keyClick(&e, Qt::Key_Escape); }), 2);
}

TEST_F(EditorsUi, LongCaptionsAndGroupNamesAreCut) {
  sig().Name = QString(64, QChar(u'Щ'));
  QString caption;
  runTi(editorTI, sig(), [&](TEditorTI& e) {
    caption = e.windowTitle();
    e.GroupEdit->setEditText(QString(70, QChar(u'Г')));
    e.BitBtn2->click();
  });
  // 88 is the 24 characters of fixed caption text, two spaces included, plus 64 letters of the
  // name. The group name has a limit of 64 as well, so 6 of the 70 letters typed below are lost.
  EXPECT_EQ(caption.size(), 88);
  EXPECT_EQ(sig().TIGroupName, QString(64, QChar(u'Г')));
}

TEST_F(EditorsUi, TuLinksKeepReferenceCountsRight) {
  // Gives the counts a known start: a ТС used below stands at 1 while no ТУ links to it, and each
  // link adds one.
  ctx.Storage->Rebuild();
  TParam& u = *tu->Items[0];
  QStringList shown;
  QString caption;
  runTu(u, [&](TEditorTU& e) {
    shown = entries(e.ComboBox1);
    caption = e.windowTitle();
    // Entry 0 is blank and means no link, so entry n stands for ts->Items[n - 1]: entry 2 is
    // Items[1]. The second box is set by name instead, which covers both ways of choosing.
    e.ComboBox1->setCurrentIndex(2);
    e.ComboBox2->setEditText(ts->Items[5]->Name);
    e.BitBtn2->click();
  });
  // An assertion and not an expectation, because the next checks index into the list.
  ASSERT_EQ(shown.size(), 9);
  EXPECT_EQ(shown[0], QString());
  EXPECT_EQ(shown[1], ts->Items[0]->Name);
  EXPECT_EQ(caption, QStringLiteral("Выбор сигналов блокировки выдачи ТУ 1_Плата.Пр1"));
  EXPECT_EQ(u.BlockOn, ts->Items[1]);
  EXPECT_EQ(u.BlockOff, ts->Items[5]);
  EXPECT_EQ(ts->Items[1]->RefCount, 2u);
  EXPECT_EQ(ts->Items[5]->RefCount, 2u);

  // Another link: the old one is given back.
  QString onText;
  runTu(u, [&](TEditorTU& e) {
    onText = e.ComboBox1->currentText();
    // Entry 4 is Items[3]. Accepting has to move the reference: Items[1] drops from 2 to 1 and
    // Items[3] rises from 1 to 2.
    e.ComboBox1->setCurrentIndex(4);
    e.BitBtn2->click();
  });
  EXPECT_EQ(onText, ts->Items[1]->Name);
  EXPECT_EQ(u.BlockOn, ts->Items[3]);
  EXPECT_EQ(ts->Items[1]->RefCount, 1u);
  EXPECT_EQ(ts->Items[3]->RefCount, 2u);

  // Cancelling keeps everything.
  runTu(u, [](TEditorTU& e) {
    // Clears the box only. The link and its count change on acceptance, so the cancel that follows
    // needs nothing undone.
    e.DeleteButton1->click();
    e.BitBtn1->click();
  });
  EXPECT_EQ(u.BlockOn, ts->Items[3]);
  EXPECT_EQ(ts->Items[3]->RefCount, 2u);

  // Both cleared and accepted: no links, no references.
  runTu(u, [](TEditorTU& e) {
    e.DeleteButton1->click();
    e.DeleteButton2->click();
    e.BitBtn2->click();
  });
  EXPECT_EQ(u.BlockOn, nullptr);
  EXPECT_EQ(u.BlockOff, nullptr);
  EXPECT_EQ(ts->Items[3]->RefCount, 1u);
  // The second run accepted this link again without changing it. Had that counted twice, releasing
  // it once would leave 2 here.
  EXPECT_EQ(ts->Items[5]->RefCount, 1u);
}

TEST_F(EditorsUi, TuLinkGoesToTheFirstTsOfTheName) {
  // Makes two ТС share a name, so that the text alone does not identify one; the earlier in the
  // list has to win.
  ts->Items[6]->Name = ts->Items[2]->Name;
  ctx.Storage->Rebuild();
  TParam& u = *tu->Items[1];
  runTu(u, [&](TEditorTU& e) {
    e.ComboBox1->setEditText(ts->Items[2]->Name);
    // A name that matches no ТС ends as a null link and does not keep the dialog from accepting
    // the other one.
    e.ComboBox2->setEditText(QStringLiteral("нет такого"));
    e.BitBtn2->click();
  });
  EXPECT_EQ(u.BlockOn, ts->Items[2]);
  EXPECT_EQ(u.BlockOff, nullptr);
  // The later namesake must gain no reference, or its count would no longer match the links that
  // point to it.
  EXPECT_EQ(ts->Items[6]->RefCount, 1u);
}
