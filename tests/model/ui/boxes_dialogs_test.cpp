/*
 * Drives the real Qt boxes through Boxes and checks their results, texts and layout. A box call
 * returns when its dialog ends, so each test first arranges with whenShown what is to be done to
 * the dialog, then makes the call and checks the result. Texts seen inside the dialog are copied
 * to the fixture by capture and compared after the call. The last test builds a dialog directly
 * and does not show it.
 */
#include "model/boxes.h"
#include "model/ui/boxes_dialogs.h"
#include "support/ui_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The driver is declared before boxes, which is given its address. The name passed to boxes
// becomes the first part of the window titles.
class BoxesUi : public ::testing::Test {
protected:
  QtBoxDriver driver;
  Boxes boxes{&driver, QStringLiteral("Velto")};
  QString caption, label;

  // Copies the texts while the dialog is up, so that tests need not touch it after the call has
  // returned. The label is looked up by object name, which works for each of the dialog types.
  void capture(QWidget* w) {
    caption = w->windowTitle();
    label = w->findChild<QLabel*>(QStringLiteral("Label1"))->text();
  }
};

}  // namespace

TEST_F(BoxesUi, QuestionAnsweredWithEnterIsYes) {
  auto shown = whenShown<TYesNoDialog>([this](TYesNoDialog* w) {
    capture(w);
    EXPECT_FALSE(w->AbortBtn->isVisible());
    // The key goes to the dialog, not to a button, so this covers the default answer.
    QTest::keyClick(w, Qt::Key_Return);
  });
  EXPECT_EQ(boxes.AskYesNo(QStringLiteral("Удалить порт 2_Порт ПУ ?")), mrOk);
  EXPECT_EQ(caption, QStringLiteral("Velto - Запрос"));
  EXPECT_EQ(label, QStringLiteral("Удалить порт 2_Порт ПУ ?"));
}

TEST_F(BoxesUi, ButtonsGiveTheirResultsAndCancelShowsThirdButton) {
  struct Case {
    const char* button;
    int result;
  };
  for (Case c : {Case{"OKBtn", mrOk}, Case{"CancelBtn", mrCancel}, Case{"AbortBtn", mrAbort}}) {
    auto shown = whenShown<TYesNoDialog>([c](TYesNoDialog* w) {
      auto* b = w->findChild<QPushButton*>(QString::fromLatin1(c.button));
      // Covers AbortBtn as well, which a plain AskYesNo keeps hidden.
      EXPECT_TRUE(b->isVisible());
      b->click();
    });
    EXPECT_EQ(boxes.AskYesNoCancel(QStringLiteral("?"), true), c.result) << c.button;
  }
}

TEST_F(BoxesUi, RightClickEndsQuestionAndInputWithAbortAndErrorWithOk) {
  // The three boxes are clicked in different places, on the label, on the dialog itself and on a
  // button, so a right click has to work over child widgets too. The question gives mrAbort
  // although it shows no button for it.
  auto question = whenShown<TYesNoDialog>(
      [](TYesNoDialog* w) { QTest::mouseClick(w->findChild<QLabel*>(QStringLiteral("Label1")), Qt::RightButton); });
  EXPECT_EQ(boxes.AskYesNo(QStringLiteral("?")), mrAbort);

  QString value = QStringLiteral("old");
  auto input = whenShown<TfEdit>([](TfEdit* w) { QTest::mouseClick(w, Qt::RightButton); });
  EXPECT_EQ(boxes.InputString(QStringLiteral("Имя"), value), mrAbort);
  // An aborted input must leave the caller's string alone.
  EXPECT_EQ(value, QStringLiteral("old"));

  auto error = whenShown<TErrorDlg>([this](TErrorDlg* w) {
    capture(w);
    QTest::mouseClick(w->OKBtn, Qt::RightButton);
  });
  boxes.ShowError(QStringLiteral("Ошибка при инициализации порта"));
  EXPECT_EQ(caption, QStringLiteral("Velto - Ошибка"));
  EXPECT_EQ(label, QStringLiteral("Ошибка при инициализации порта"));
}

TEST_F(BoxesUi, ClosingABoxCountsAsNo) {
  auto shown = whenShown<TYesNoDialog>([](TYesNoDialog* w) { w->close(); });
  // The same result as CancelBtn, unlike the mrAbort of a right click.
  EXPECT_EQ(boxes.AskYesNo(QStringLiteral("?")), mrCancel);
}

TEST_F(BoxesUi, InputReplacesSelectedTextAndCutsToMaxLen) {
  QString value = QStringLiteral("старое");
  auto typed = whenShown<TfEdit>([this](TfEdit* w) {
    capture(w);
    QLineEdit* edit = w->Edit1;
    EXPECT_EQ(edit->selectedText(), QStringLiteral("старое"));
    edit->insert(QStringLiteral("новое имя"));  // typing replaces the selection
    QTest::keyClick(edit, Qt::Key_Return);
  });
  // The limit of 5 cuts the nine characters of "новое имя" to "новое".
  EXPECT_EQ(boxes.InputString(QStringLiteral("Введите имя"), value, 5), mrOk);
  EXPECT_EQ(value, QStringLiteral("новое"));
  EXPECT_EQ(caption, QStringLiteral("Velto - Ввод"));

  auto aborted = whenShown<TfEdit>([](TfEdit* w) {
    QTest::keyClicks(w->Edit1, QStringLiteral("x"));
    w->AbortBtn->click();
  });
  // Text was typed before the abort, so this shows that the edit is dropped and not just that
  // nothing changed.
  EXPECT_EQ(boxes.InputString(QStringLiteral("?"), value), mrAbort);
  EXPECT_EQ(value, QStringLiteral("новое"));
}

// The program's texts break lines with CR; every box shows them as line breaks.
TEST_F(BoxesUi, LabelBreaksLinesAtCrCrLfAndLf) {
  struct Case {
    QString text, shown;
  };
  // CR LF counts as one break, while LF CR counts as two: "a\r\r\nb\n\rc\n" is CR, CR LF, then LF,
  // CR, then LF, giving two, two and one breaks.
  const Case cases[] = {
      {QStringLiteral("Неизвестный тип порта,\rID = 131"), QStringLiteral("Неизвестный тип порта,\nID = 131")},
      {QStringLiteral("Изменить тип контроллера\rс\r\rна"), QStringLiteral("Изменить тип контроллера\nс\n\nна")},
      {QStringLiteral("Ошибка\r\nCOM1"), QStringLiteral("Ошибка\nCOM1")},
      {QStringLiteral("a\r\r\nb\n\rc\n"), QStringLiteral("a\n\nb\n\nc\n")},
      {QStringLiteral("одна строка"), QStringLiteral("одна строка")},
  };
  // Waits for the common base class, so one helper serves the error, question and input boxes. The
  // caller must keep the returned object until the box call is over.
  auto closeWith = [this](const char* button) {
    return whenShown<BoxDialog>([this, button](BoxDialog* w) {
      capture(w);
      w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
  };
  for (const Case& c : cases) {
    const std::string name = c.text.toStdString();
    {
      // The inner block ends this handler before the next box is opened with its own.
      auto shown = closeWith("OKBtn");
      boxes.ShowError(c.text);
    }
    EXPECT_EQ(label, c.shown) << "error " << name;
    {
      auto shown = closeWith("CancelBtn");
      boxes.AskYesNo(c.text);
    }
    EXPECT_EQ(label, c.shown) << "question " << name;
    QString value = QStringLiteral("имя");
    {
      auto shown = closeWith("OKBtn");
      boxes.InputString(c.text, value);
    }
    EXPECT_EQ(label, c.shown) << "input " << name;
    // Breaks are converted for the label; the edited value comes back as it was.
    EXPECT_EQ(value, QStringLiteral("имя"));
  }
}

// Every box grows to show its whole text: a long message, and a long path
// that cannot be broken, end inside the box above its buttons.
TEST_F(BoxesUi, EveryBoxShowsItsWholeText) {
  QString message = QStringLiteral("Записи конфигурации повреждены: ");
  while (message.size() < 600) message += QStringLiteral("часть настроек не загружена, ");
  message.truncate(600);
  // Without spaces the path offers no place for a word wrap, so the box has to grow in width,
  // whereas the long message can wrap and grow in height.
  const QString path = QStringLiteral("/home/наладчик/конфигурации/подстанция_%1.cfg").arg(QString(30, QLatin1Char('7')));
  for (const QString& text : {message, QStringLiteral("Файл не записан:\r") + path}) {
    auto check = [&text](BoxDialog* w) {
      const QLabel* l = w->Label1;
      EXPECT_EQ(l->text(), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
      // The label is as large as its text needs and all of it is in sight.
      EXPECT_GE(l->height(), l->heightForWidth(l->width()));
      EXPECT_GE(l->width(), l->minimumSizeHint().width());
      // Nothing cuts off or covers a part of the label.
      EXPECT_EQ(l->visibleRegion().boundingRect(), l->rect());
      // Positions are mapped to the dialog's coordinates, since a widget's own geometry is
      // relative to its parent.
      const QRect area(l->mapTo(w, QPoint(0, 0)), l->size());
      EXPECT_TRUE(w->rect().contains(area));
      for (const QPushButton* b : w->findChildren<QPushButton*>()) {
        // A hidden button, such as AbortBtn in a plain question, takes no part in the layout.
        if (b->isHidden()) continue;
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        EXPECT_TRUE(w->rect().contains(r)) << b->objectName().toStdString();
        // QRect::bottom() is the last row inside the rectangle, so a button directly under the
        // label passes.
        EXPECT_GT(r.top(), area.bottom()) << b->objectName().toStdString();
      }
    };
    {
      auto shown = whenShown<TErrorDlg>([&](TErrorDlg* w) {
        check(w);
        w->OKBtn->click();
      });
      boxes.ShowError(text);
    }
    {
      auto shown = whenShown<TYesNoDialog>([&](TYesNoDialog* w) {
        check(w);
        w->CancelBtn->click();
      });
      boxes.AskYesNo(text);
    }
    QString value;
    {
      auto shown = whenShown<TfEdit>([&](TfEdit* w) {
        check(w);
        const QRect edit(w->Edit1->mapTo(w, QPoint(0, 0)), w->Edit1->size());
        // Mapping the label's height gives the first row below it, and minus one the last row of
        // the label: for a label on rows 0 to 39 the edit may start at 40.
        EXPECT_GT(edit.top(), w->Label1->mapTo(w, QPoint(0, w->Label1->height())).y() - 1);
        EXPECT_TRUE(w->rect().contains(edit));
        w->AbortBtn->click();
      });
      boxes.InputString(text, value);
    }
  }
}

TEST_F(BoxesUi, BoxShapeIsFixed) {
  TYesNoDialog dlg;
  EXPECT_EQ(dlg.size(), QSize(313, 159));
  EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
  // Read before the third button is switched off, because the OK button then moves 50 pixels to
  // the right.
  const int okX = dlg.OKBtn->x();
  dlg.setShowCancel(false);
  EXPECT_EQ(dlg.OKBtn->x(), okX + 50);
}
