/*
 * Builds three fixed-size modal boxes on one base class and runs them for the box driver. The base
 * lays out the icon, the text and the dividing line; a derived constructor adds its buttons
 * through addButton and calls watchAll last. A button, a released right mouse button, Escape and
 * closing the window end a box through done, and exec hands that result code back to the driver.
 * The dialogs live on the driver's stack, so whatever is wanted from them has to be read before
 * the method returns.
 */
#include "model/ui/boxes_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace {
constexpr int ClientWidth = 313;
constexpr int ClientHeight = 159;
constexpr int ButtonY = 124;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
}  // namespace

BoxDialog::BoxDialog(QWidget* parent, int rightClickResult)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), rightClickResult_(rightClickResult) {
  setFixedSize(ClientWidth, ClientHeight);
  setModal(true);
  Icon = new QLabel(this);
  Icon->setObjectName(QStringLiteral("Image1"));
  Icon->setGeometry(8, 8, 32, 32);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(52, 8, ClientWidth - 60, 100);
  Label1->setWordWrap(true);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("Bevel1"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(8, ButtonY - 10, ClientWidth - 16, 2);
}

QPushButton* BoxDialog::addButton(const QString& objectName, const QString& caption, int x, int result) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(objectName);
  b->setGeometry(x, ButtonY, ButtonWidth, ButtonHeight);
  connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
  return b;
}

// findChildren lists just the widgets that exist now. One added after this call would not end the
// box on a right click, so the derived constructors call it when their children are complete. The
// dialog watches itself as well, for clicks on its bare background.
void BoxDialog::watchAll() {
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void BoxDialog::setText(const QString& text) {
  QString shown = text;
  // CR LF has to go first. If single CRs were replaced first, the CR LF in "a\r\nb" would become
  // two line breaks instead of one.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Label1->setText(shown);
}

// QDialog routes closing the window here, so closing gives mrCancel whatever escapeResult_ holds.
void BoxDialog::reject() { done(mrCancel); }

bool BoxDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    // The true below swallows the release, so the widget under the mouse does not handle it as
    // well.
    done(rightClickResult_);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void BoxDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog itself would turn Escape into reject and so into mrCancel. Taking the key first lets a
  // derived box answer with its own escapeResult_.
  if (event->key() == Qt::Key_Escape) {
    done(escapeResult_);
    return;
  }
  QDialog::keyPressEvent(event);
}

TErrorDlg::TErrorDlg(QWidget* parent) : BoxDialog(parent, mrOk) {
  setObjectName(QStringLiteral("ErrorDlg"));
  Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  // Centred: (313 - 75) / 2 puts the left edge at 119.
  OKBtn = addButton(QStringLiteral("OKBtn"), QStringLiteral("Закрыть"), (ClientWidth - ButtonWidth) / 2, mrOk);
  OKBtn->setDefault(true);
  watchAll();
}

TYesNoDialog::TYesNoDialog(QWidget* parent) : BoxDialog(parent, mrAbort) {
  setObjectName(QStringLiteral("YesNoDialog"));
  Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  OKBtn = addButton(QStringLiteral("OKBtn"), QStringLiteral("Да"), 26, mrOk);
  CancelBtn = addButton(QStringLiteral("CancelBtn"), QStringLiteral("Нет"), 112, mrCancel);
  AbortBtn = addButton(QStringLiteral("AbortBtn"), QStringLiteral("Отмена"), 198, mrAbort);
  OKBtn->setDefault(true);
  escapeResult_ = mrAbort;
  watchAll();
}

// Without the third button the other two move from 26 and 112 to 76 and 162. The shift is relative
// to where they stand, so this is meant to be called once per dialog. Escape and the right button
// still answer mrAbort.
void TYesNoDialog::setShowCancel(bool show) {
  AbortBtn->setVisible(show);
  if (!show) {
    // The pair then stands under the middle of the text.
    OKBtn->move(OKBtn->x() + 50, OKBtn->y());
    CancelBtn->move(CancelBtn->x() + 50, CancelBtn->y());
  }
}

TfEdit::TfEdit(QWidget* parent) : BoxDialog(parent, mrAbort) {
  setObjectName(QStringLiteral("fEdit"));
  Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  // The text area is cut from 100 to 56 in height; it then ends at 64 and leaves room for the edit
  // at 72.
  Label1->setGeometry(52, 8, ClientWidth - 60, 56);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(52, 72, ClientWidth - 60, 24);
  OKBtn = addButton(QStringLiteral("OKBtn"), QStringLiteral("Установить"), 76, mrOk);
  AbortBtn = addButton(QStringLiteral("AbortBtn"), QStringLiteral("Отмена"), 162, mrAbort);
  OKBtn->setDefault(true);
  escapeResult_ = mrAbort;
  setTabOrder(Edit1, OKBtn);
  setTabOrder(OKBtn, AbortBtn);
  watchAll();
}

void QtBoxDriver::beep() { QApplication::beep(); }

void QtBoxDriver::errorBox(const QString& caption, const QString& text) {
  TErrorDlg dlg(parent_);
  dlg.setWindowTitle(caption);
  dlg.setText(text);
  dlg.exec();
}

int QtBoxDriver::questionBox(const QString& caption, const QString& text, bool showCancel) {
  TYesNoDialog dlg(parent_);
  dlg.setWindowTitle(caption);
  dlg.setText(text);
  dlg.setShowCancel(showCancel);
  return dlg.exec();
}

// text is the initial value and is overwritten with the edit's content whatever the result, so a
// caller has to look at the result before using it.
int QtBoxDriver::inputBox(const QString& caption, const QString& prompt, QString& text) {
  TfEdit dlg(parent_);
  dlg.setWindowTitle(caption);
  dlg.setText(prompt);
  dlg.Edit1->setText(text);
  dlg.Edit1->selectAll();
  dlg.Edit1->setFocus();
  const int result = dlg.exec();
  text = dlg.Edit1->text();
  return result;
}
