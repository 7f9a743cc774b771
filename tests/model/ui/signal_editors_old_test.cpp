// The ТС type dialog and the older ТИ dialog, driven as the user drives them.
#include "list_fixture.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "support/ui_helpers.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Runs the ТС type dialog and the older ТИ dialog through their real widgets and checks what
// reaches the TParam. The run helpers register an action with whenShown, then call the dialog's
// Execute method, which returns only after that action has closed the dialog. Values are therefore
// captured inside the action and mostly checked afterwards. The dialogs come from the fixture,
// except where a test needs its own settings, and a dialog keeps its calculator texts and template
// from one run to the next.
class OldEditorsUi : public ListUi {
protected:
  TParam& sig() { return *ti->Items[1]; }
  int runTi(TParam& p, std::function<void(TEditorTIold&)> act) {
    auto shown = whenShown<TEditorTIold>([act](TEditorTIold* w) { act(*w); });
    return editorTIold.ExecuteEditorTIold(p);
  }
  int runTs(TParam& p, std::function<void(TEditorTS&)> act) {
    auto shown = whenShown<TEditorTS>([act](TEditorTS* w) { act(*w); });
    return editorTS.ExecuteEditorTS(p);
  }
  // Sends the focus-out event straight to the widget, so the boxes can be tested without showing
  // the dialog. sendEvent is synchronous: the handler's effect can be checked on the next line.
  static void leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
  }
};

}  // namespace

TEST_F(OldEditorsUi, TsDialogShowsAndStoresTheType) {
  TParam& p = *ts->Items[2];
  // The fixed caption text is 24 characters, two spaces included. With this name the caption would
  // be 124 long, so the cut to 88 keeps 64 letters of the name.
  p.Name = QString(100, QChar(u'Ж'));
  ctx.TwoPosTSAllowed = true;
  QString caption;
  bool pairShown = true;
  EXPECT_EQ(runTs(p,
                  [&](TEditorTS& d) {
                    caption = d.windowTitle();
                    pairShown = d.PairButton->isChecked();
                    d.PairButton->setChecked(true);
                    d.BitBtn2->click();
                  }),
            TEditorTS::Accepted);
  // The C is a Latin letter; the whole caption is cut to 88 characters.
  EXPECT_EQ(caption, (QStringLiteral("Настройка параметра Т") + QLatin1Char('C') + QStringLiteral("  ") + p.Name).left(88));
  EXPECT_FALSE(pairShown);
  EXPECT_EQ(p.Position, 1);

  bool shownAsPair = false;
  EXPECT_EQ(runTs(p,
                  [&](TEditorTS& d) {
                    // Read before the selection is touched, so it shows that the dialog loads its
                    // buttons from Position, here the 1 stored by the first run.
                    shownAsPair = d.PairButton->isChecked();
                    // The selection has to differ from the stored type; otherwise Position staying
                    // 1 would not prove that rejecting writes nothing.
                    d.SingleButton->setChecked(true);
                    d.reject();  // Esc
                  }),
            TEditorTS::Cancelled);
  EXPECT_TRUE(shownAsPair);
  EXPECT_EQ(p.Position, 1);
  EXPECT_EQ(editorTS.property("helpContext").toInt(), 43);
}

TEST_F(OldEditorsUi, KeyFilterOfTheNumberBoxes) {
  // The filter judges the text as it will be once the selection is replaced. A comma into "1.5" is
  // refused as a second separator, but passes when the "." is selected; a second minus likewise
  // passes only if the first one is selected.
  struct Case {
    char key;
    const char* text;
    const char* selected;
    bool passes;
  };
  const Case cases[] = {
      {'7', "", "", true},      {'a', "", "", false},       {' ', "1", "", false},   {'e', "1", "", false},
      {',', "1", "", true},     {'.', "1", "", true},       {',', "1,5", "", false}, {'.', "1,5", "", false},
      {',', "1.5", ".", true},  {'-', "12", "", true},      {'-', "-12", "", false}, {'-', "-12", "-1", true},
      {'+', "1", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TEditorTIold::GainEditKeyPress(QLatin1Char(c.key), QString::fromLatin1(c.text),
                                             QString::fromLatin1(c.selected)),
              c.passes)
        << c.key << " into " << c.text;

  // Typed into every number box, the calculator's and the hidden one included.
  std::vector<QWidget*> boxes = {editorTIold.GainEdit, editorTIold.OffsetEdit,   editorTIold.BottomLevelEdit,
                                 editorTIold.TopLevelEdit, editorTIold.NoiseLevelEdit, editorTIold.MinEdit,
                                 editorTIold.MaxEdit, editorTIold.LowEdit, editorTIold.HiEdit};
  for (QWidget* w : boxes) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    // The calculator's boxes are editable combo boxes, so the cast to QLineEdit gives null and the
    // text has to be read from their inner edit.
    if (!edit) edit = qobject_cast<QComboBox*>(w)->lineEdit();
    edit->clear();
    // Of these keys the "a", the second comma, the point and the last minus are dropped, leaving
    // "1,2-35". Backspace must get past the filter too and takes the 5, which gives "1,2-3".
    QTest::keyClicks(w, QStringLiteral("a1,2,-3.5-"));
    QTest::keyClick(w, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1,2-3")) << w->objectName().toStdString();
  }
}

TEST_F(OldEditorsUi, AcceptingConvertsEveryValueOrChangesNothing) {
  TParam& p = sig();
  // Each field gets a different value, so a box wired to the wrong field shows up in the
  // comparison.
  p.Gain = 2;
  p.Offset = 1;
  p.AlarmHigh = 100;
  p.AlarmLow = -5;
  p.SporadicPercent = 3;
  QStringList shown;
  int spin = -1;
  bool stayedOpen = false;
  const int r = runTi(p, [&](TEditorTIold& d) {
    shown = {d.GainEdit->text(), d.OffsetEdit->text(), d.TopLevelEdit->text(), d.BottomLevelEdit->text()};
    spin = d.RaiseLevelEdit->value();
    // A minus after a digit passes the key filter but is no number.
    d.GainEdit->setText(QStringLiteral("1-2"));
    d.OffsetEdit->setText(QStringLiteral("-1,25"));
    d.TopLevelEdit->setText(QStringLiteral("12.5"));
    d.BottomLevelEdit->clear();  // counts as the 0 that leaving it leaves
    d.RaiseLevelEdit->setValue(99);
    d.BitBtn2->click();
    stayedOpen = d.isVisible();
    // Only the bad box is corrected. The other values expected below come from the texts typed
    // before the refused attempt, so a refusal must leave them in place.
    d.GainEdit->setText(QStringLiteral("0,75"));
    d.BitBtn2->click();
  });
  EXPECT_EQ(shown, (QStringList{"2", "1", "100", "-5"}));
  EXPECT_EQ(spin, 3);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Ошибка значения!")});
  EXPECT_EQ(r, TEditorTIold::Accepted);
  // The expected fractions, such as 0.75 and -1.25, are exact in binary, so comparing floats with
  // EXPECT_EQ is sound here.
  EXPECT_EQ(p.Gain, 0.75f);
  EXPECT_EQ(p.Offset, -1.25f);
  EXPECT_EQ(p.AlarmHigh, 12.5f);
  EXPECT_EQ(p.AlarmLow, 0.0f);
  EXPECT_EQ(p.SporadicPercent, 99);

  // Cancelled with a bad text: nothing changes and nothing is reported.
  driver.reset();
  QString caption;
  EXPECT_EQ(runTi(p,
                  [&](TEditorTIold& d) {
                    caption = d.windowTitle();
                    // A lone minus is what the key filter lets through at the start of a number,
                    // yet it does not convert. Cancelling must not try to convert it.
                    d.OffsetEdit->setText(QStringLiteral("-"));
                    d.BitBtn1->click();
                  }),
            TEditorTIold::Cancelled);
  EXPECT_EQ(p.Offset, -1.25f);
  EXPECT_TRUE(driver.errors().isEmpty());
  EXPECT_EQ(caption, QStringLiteral("Настройка параметра ТИ  1_Плата.Пр2"));
  EXPECT_EQ(editorTIold.property("helpContext").toInt(), 35);
  EXPECT_TRUE(editorTIold.NoiseLevelEdit->isHidden());
}

TEST_F(OldEditorsUi, LeavingAnEmptyBoxLeavesAZero) {
  editorTIold.TopLevelEdit->clear();
  leave(editorTIold.TopLevelEdit);
  EXPECT_EQ(editorTIold.TopLevelEdit->text(), QStringLiteral("0"));
  editorTIold.MinEdit->setEditText(QString());
  leave(editorTIold.MinEdit);
  EXPECT_EQ(editorTIold.MinEdit->currentText(), QStringLiteral("0"));
  editorTIold.RaiseLevelEdit->setValue(42);
  // Clearing the inner edit leaves the spin box with no text. By default QSpinBox would go back to
  // its previous value, 42, on losing focus, so the 0 has to come from the dialog's own handling.
  editorTIold.RaiseLevelEdit->findChild<QLineEdit*>()->clear();
  leave(editorTIold.RaiseLevelEdit);
  EXPECT_EQ(editorTIold.RaiseLevelEdit->value(), 0);
  // The counterpart: a box with a number in it keeps its text when left.
  editorTIold.GainEdit->setText(QStringLiteral("5"));
  leave(editorTIold.GainEdit);
  EXPECT_EQ(editorTIold.GainEdit->text(), QStringLiteral("5"));
}

TEST_F(OldEditorsUi, CalculatorPresetsAndItsOwnTemplate) {
  IniFile ini;
  ini.loadData(cp1251::encode(QStringLiteral("[EditorTI]\r\nМинимум квантов=0;819\r\n")));
  // A separate dialog is needed because the presets have to come from this ini. It also starts
  // without a stored template, which the disabled button check relies on.
  TEditorTIold d(ctx, &ini);
  TParam& first = sig();
  TParam& second = *ti->Items[2];
  QStringList presets;
  // The starting values are the opposite of what is expected, so the test fails if the action
  // never runs.
  bool getEnabledBefore = true, getEnabledAfter = false;
  QString gain, offset;
  {
    auto shown = whenShown<TEditorTIold>([&](TEditorTIold*) {
      for (int i = 0; i < d.MinEdit->count(); ++i) presets << d.MinEdit->itemText(i);
      d.MinEdit->setEditText(QStringLiteral("819"));
      d.MaxEdit->setEditText(QStringLiteral("4095"));
      d.LowEdit->setEditText(QStringLiteral("0"));
      d.HiEdit->setEditText(QStringLiteral("100"));
      d.SetupButton->click();
      gain = d.GainEdit->text();
      offset = d.OffsetEdit->text();
      d.TopLevelEdit->setText(QStringLiteral("80"));
      d.RaiseLevelEdit->setValue(5);
      getEnabledBefore = d.GetTemplateButton->isEnabled();
      d.SetTemplateButton->click();
      getEnabledAfter = d.GetTemplateButton->isEnabled();
      // The signal is cancelled after the template was stored: the template belongs to the dialog
      // and must survive for the next signal.
      d.BitBtn1->click();
    });
    d.ExecuteEditorTIold(first);
  }
  EXPECT_EQ(presets, (QStringList{"0", "819"}));
  // Gain is (100 - 0) / (4095 - 819) = 100 / 3276 = 0.03052503, shown with six significant digits.
  // Offset is 0 - 819 * 100 / 3276 = -25.
  EXPECT_EQ(gain, QStringLiteral("0.030525"));
  EXPECT_EQ(offset, QStringLiteral("-25"));
  EXPECT_FALSE(getEnabledBefore);
  EXPECT_TRUE(getEnabledAfter);
  EXPECT_EQ(first.Gain, 0.0f);  // cancelled
  // The current ТИ dialog's template stays as it was.
  EXPECT_FALSE(ctx.Storage->TiTemplateStored);

  {
    auto shown = whenShown<TEditorTIold>([&](TEditorTIold*) {
      getEnabledBefore = d.GetTemplateButton->isEnabled();
      d.GetTemplateButton->click();
      d.BitBtn2->click();
    });
    d.ExecuteEditorTIold(second);
  }
  EXPECT_TRUE(getEnabledBefore);
  // The value equals the rounded text, not the full quotient 0.03052503, so what the user sees is
  // what gets stored.
  EXPECT_EQ(second.Gain, 0.030525f);
  EXPECT_EQ(second.Offset, -25.0f);
  EXPECT_EQ(second.AlarmHigh, 80.0f);
  EXPECT_EQ(second.SporadicPercent, 5);

  // Equal ranges are refused as in the current dialog.
  driver.reset();
  {
    auto shown = whenShown<TEditorTIold>([&](TEditorTIold*) {
      // MinEdit still holds "819" from the first run. "819,0" is a different text but the same
      // number, so the ranges must be compared after conversion; their difference would be a zero
      // divisor.
      d.MaxEdit->setEditText(QStringLiteral("819,0"));
      d.SetupButton->click();
      gain = d.GainEdit->text();
      d.BitBtn1->click();
    });
    d.ExecuteEditorTIold(first);
  }
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Ошибка. Минимум и максимум квантов должны быть разными.")});
  // The refused calculation leaves the box with the signal's own Gain, still 0 because the first
  // run was cancelled.
  EXPECT_EQ(gain, QStringLiteral("0"));
}
