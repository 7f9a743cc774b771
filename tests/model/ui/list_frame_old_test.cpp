// The older list frames (firmware 1.x) on the offscreen platform: the fixed
// cells, the setting cell and its dialogs, whole-row selection and the name edit.
#include "list_fixture.h"
#include "model/ui/list_frames_old.h"
#include "support/ui_helpers.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

class OldListUi : public ListUi {
protected:
  TFrameParamsOld* openOld(TParams* list) {
    frame.reset();
    ctx.CurrentFrame = nullptr;
    ctx.CurrentItem = list;
    auto* f = new TFrameParamsOld(nullptr, list->FrameClass + QStringLiteral("old"), *list, services);
    frame.reset(f);
    f->resize(640, 400);
    f->show();
    ctx.CurrentFrame = f;
    list->ShowFrame();
    ctx.Storage->Rebuild();
    return f;
  }
  static QPoint at(TFrameParamsOld* f, int row, int x) {
    return QPoint(x, (row - f->ListBox->topRow()) * TParamListBox::RowHeight + 8);
  }
  static void press(TFrameParamsOld* f, int row, int x, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(f->ListBox->viewport(), Qt::LeftButton, mods, at(f, row, x));
  }
  static constexpr int SettingX = 58;  // inside the setting cell (48 to 68)
  static constexpr int NameX = 200;

  // Presses at a point and tells which dialog, if any, came up; `act` then
  // runs on it (it must close it).
  QString pressExpectingDialog(TFrameParamsOld* f, int row, int x, std::function<void(QWidget*)> act = {}) {
    QString shown;
    // Looks for the dialog while the press waits in it; stopped once the press returns.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      watch.stop();
      shown = w->objectName();
      if (act)
        act(w);
      else
        static_cast<QDialog*>(w)->reject();
    });
    watch.start();
    press(f, row, x);
    watch.stop();
    return shown;
  }
  static auto choose(bool pair) {
    return [pair](QWidget* w) {
      auto* d = qobject_cast<TEditorTS*>(w);
      (pair ? d->PairButton : d->SingleButton)->setChecked(true);
      d->BitBtn2->click();
    };
  }
  std::vector<int> positions() const {
    std::vector<int> out;
    for (int i = 0; i < ts->Count; ++i) out.push_back(ts->Items[size_t(i)]->Position);
    return out;
  }
};

QStringList headerTitles(QHeaderView* h) {
  QStringList out;
  for (int i = 0; i < h->count(); ++i) out << h->model()->headerData(i, Qt::Horizontal).toString();
  return out;
}

}  // namespace

TEST_F(OldListUi, HeaderAndCellsByKindAndMode) {
  ctx.TwoPosTSAllowed = true;
  ts->Items[0]->Position = 1;
  ts->Items[1]->Position = 2;
  fillRef(3);
  ref->RowFlags[0] = 1;
  struct Case {
    TParams* list;
    int addressSection;
    bool value;
    QColor at58;  // background of the rows behind the number cell
  };
  const QColor lightGrey(212, 208, 200);
  const Case cases[] = {
      {ts, 0, true, lightGrey}, {ti, 0, true, lightGrey}, {tu, 0, false, Qt::white}, {ref, 50, false, lightGrey}};
  for (const Case& c : cases) {
    TFrameParamsOld* f = openOld(c.list);
    EXPECT_EQ(f->frameClass(), c.list->FrameClass + QStringLiteral("old"));
    EXPECT_EQ(headerTitles(f->HeaderControl1), (QStringList{" №", "Адрес", "Имя параметра"}));
    EXPECT_EQ(f->HeaderControl1->sectionSize(0), 50);
    EXPECT_EQ(f->HeaderControl1->sectionSize(1), c.addressSection);
    EXPECT_FALSE(f->HeaderControl1->isHidden());
    EXPECT_EQ(f->ValueCheckBox->isVisible(), c.value);
    c.list->ShowFrame();
    EXPECT_EQ(f->HeaderControl1->count(), 3);  // showing again adds nothing

    const QImage img = f->ListBox->viewport()->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(20, 1)), QColor(192, 192, 192));
    EXPECT_EQ(QColor(img.pixel(50, 1)), c.at58);
  }
  // The name cell shows the whole name of an own signal.
  TFrameParamsOld* f = openOld(ts);
  EXPECT_EQ(f->nameLeft(), 68);
  EXPECT_EQ(openOld(tu)->nameLeft(), 48);
  EXPECT_EQ(openOld(ref)->nameLeft(), 138);
}

TEST_F(OldListUi, TheTsDialogSetsAndClearsAPair) {
  ctx.TwoPosTSAllowed = true;
  TFrameParamsOld* f = openOld(ts);
  QString caption;
  bool singleShown = false;
  EXPECT_EQ(pressExpectingDialog(f, 4, SettingX,
                                 [&](QWidget* w) {
                                   auto* d = qobject_cast<TEditorTS*>(w);
                                   caption = d->windowTitle();
                                   singleShown = d->SingleButton->isChecked();
                                   choose(true)(w);
                                 }),
            QStringLiteral("EditorTS"));
  EXPECT_EQ(caption, QStringLiteral("Настройка параметра ТC  1_Плата.Пр5"));
  EXPECT_TRUE(singleShown);
  EXPECT_EQ(positions(), (std::vector<int>{0, 0, 0, 0, 1, 2, 0, 0}));

  // Neither row of the pair, the row before it nor the last row opens the dialog.
  for (int row : {3, 5, 7}) EXPECT_EQ(pressExpectingDialog(f, row, SettingX), QString()) << row;
  // Cancelling changes nothing; back to single position frees the partner.
  EXPECT_EQ(pressExpectingDialog(f, 4, SettingX), QStringLiteral("EditorTS"));
  EXPECT_EQ(positions(), (std::vector<int>{0, 0, 0, 0, 1, 2, 0, 0}));
  pressExpectingDialog(f, 4, SettingX, choose(false));
  EXPECT_EQ(positions(), (std::vector<int>(8, 0)));
  // A pair start on the second-last row takes the last row as its partner.
  pressExpectingDialog(f, 6, SettingX, choose(true));
  EXPECT_EQ(positions(), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_FALSE(ts->Items[6]->Selected);  // the setting cell does not select

  // A locked row keeps its type.
  ts->Items[2]->Locked = true;
  EXPECT_EQ(pressExpectingDialog(f, 2, SettingX), QString());
}

TEST_F(OldListUi, WithoutTwoPositionTsTheSettingCellDoesNothing) {
  ctx.TwoPosTSAllowed = false;
  TFrameParamsOld* f = openOld(ts);
  EXPECT_EQ(pressExpectingDialog(f, 2, SettingX, choose(true)), QString());
  EXPECT_EQ(positions(), (std::vector<int>(8, 0)));
  EXPECT_EQ(editorTS.ExecuteEditorTS(*ts->Items[2]), TEditorTS::NotShown);
  // Its background carries no icon.
  const QImage img = f->ListBox->viewport()->grab().toImage();
  for (int x = 49; x < 65; ++x)
    for (int y = 0; y < 14; ++y) ASSERT_EQ(QColor(img.pixel(x, y)), QColor(212, 208, 200)) << x << "," << y;
}

TEST_F(OldListUi, TheTiSettingCellOpensTheOlderTiDialog) {
  TFrameParamsOld* f = openOld(ti);
  TParam& p = *ti->Items[1];
  EXPECT_EQ(pressExpectingDialog(f, 1, SettingX,
                                 [](QWidget* w) {
                                   auto* d = qobject_cast<TEditorTIold*>(w);
                                   d->GainEdit->setText(QStringLiteral("0,5"));
                                   d->TopLevelEdit->setText(QStringLiteral("90"));
                                   d->RaiseLevelEdit->setValue(7);
                                   d->BitBtn2->click();
                                 }),
            QStringLiteral("EditorTIold"));
  EXPECT_EQ(p.Gain, 0.5f);
  EXPECT_EQ(p.AlarmHigh, 90.0f);
  EXPECT_EQ(p.SporadicPercent, 7);
  EXPECT_EQ(SettingIconOf(*ti, 1, false), SettingIcon::Scaled);
  // The ТУ list has no setting cell: the same point selects the row.
  TFrameParamsOld* u = openOld(tu);
  EXPECT_EQ(pressExpectingDialog(u, 1, SettingX), QString());
  EXPECT_TRUE(tu->Items[1]->Selected);
}

TEST_F(OldListUi, SelectionActsOnTheWholeRow) {
  TFrameParamsOld* f = openOld(ts);
  press(f, 2, 10);  // the number cell
  EXPECT_EQ(FirstSelected(*ts), 2);
  EXPECT_EQ(f->itemIndex(), 2);
  press(f, 5, NameX, Qt::ControlModifier);
  EXPECT_TRUE(ts->Items[2]->Selected && ts->Items[5]->Selected);
  press(f, 6, NameX, Qt::ShiftModifier);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ts->Items[size_t(i)]->Selected, i >= 2 && i <= 6) << i;
  QTest::mouseClick(f->ListBox->viewport(), Qt::RightButton, {}, at(f, 3, NameX));
  EXPECT_EQ(FirstSelected(*ts), -1);
}

TEST_F(OldListUi, TheNameEditTakesTheWholeNameAndKeepsItUnique) {
  TFrameParamsOld* f = openOld(ts);
  QTest::mouseDClick(f->ListBox->viewport(), Qt::LeftButton, {}, at(f, 2, NameX));
  ASSERT_TRUE(f->NameEdit->isVisible());
  EXPECT_FALSE(ts->Items[2]->Selected);
  EXPECT_EQ(f->NameEdit->text(), QStringLiteral("1_Плата.Пр3"));
  EXPECT_EQ(f->NameEdit->x(), 69);
  EXPECT_EQ(f->NameEdit->width(), f->ListBox->viewport()->width() - 70);
  f->NameEdit->setText(QStringLiteral("Насос_повтор7"));
  QTest::keyClick(f->NameEdit, Qt::Key_Return);
  EXPECT_FALSE(f->NameEdit->isVisible());
  EXPECT_EQ(ts->Items[2]->Name, QStringLiteral("Насос"));  // the base was free

  // Down commits and goes on with the next row; the taken base gets a suffix.
  f->NameEdit->setText(QString());
  f->CurrentRow = 3;
  f->BeginEditName();
  f->NameEdit->setText(QStringLiteral("Насос_повтор7"));
  QTest::keyClick(f->NameEdit, Qt::Key_Down);
  EXPECT_EQ(ts->Items[3]->Name, QStringLiteral("Насос_повтор1"));
  EXPECT_EQ(f->CurrentRow, 4);
  EXPECT_EQ(f->NameEdit->text(), QStringLiteral("1_Плата.Пр5"));
  f->NameEdit->clear();
  f->EndEditName();  // an empty name is taken
  EXPECT_EQ(ts->Items[4]->Name, QString());
  EXPECT_FALSE(f->NameEdit->isVisible());

  // The setting cell, a locked row and a reference list start no edit.
  QTest::mouseDClick(f->ListBox->viewport(), Qt::LeftButton, {}, at(f, 5, SettingX));
  EXPECT_FALSE(f->NameEdit->isVisible());
  ts->Items[6]->Locked = true;
  QTest::mouseDClick(f->ListBox->viewport(), Qt::LeftButton, {}, at(f, 6, NameX));
  EXPECT_FALSE(f->NameEdit->isVisible());
  fillRef(2);
  TFrameParamsOld* r = openOld(ref);
  QTest::mouseDClick(r->ListBox->viewport(), Qt::LeftButton, {}, at(r, 0, NameX));
  EXPECT_FALSE(r->NameEdit->isVisible());
  // An own ТУ list edits from the number cell's edge on.
  TFrameParamsOld* u = openOld(tu);
  QTest::mouseDClick(u->ListBox->viewport(), Qt::LeftButton, {}, at(u, 0, 50));
  ASSERT_TRUE(u->NameEdit->isVisible());
  EXPECT_EQ(u->NameEdit->x(), 49);
}
