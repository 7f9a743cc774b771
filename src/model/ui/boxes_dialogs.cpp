/*
 * Builds the three modal boxes on one shared base and runs them for the box driver. The derived
 * constructors add their buttons and finish with watchAll, while a change of text, buttons or
 * button shift goes through layoutBox, which recomputes the whole geometry from the designed
 * coordinates. A box ends through done with a result code, whether by a button, Escape, a right
 * click or closing, and the question and input boxes pass that code on to their caller.
 */
#include "model/ui/boxes_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int ClientWidth = 313;
constexpr int ClientHeight = 159;
constexpr int ButtonY = 124;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int LabelX = 52;
constexpr int DesignedLabelWidth = ClientWidth - 60;
}  // namespace

BoxDialog::BoxDialog(QWidget* parent, int rightClickResult)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), rightClickResult_(rightClickResult) {
  setModal(true);
  Icon = new QLabel(this);
  Icon->setObjectName(QStringLiteral("Image1"));
  Icon->setGeometry(8, 8, 32, 32);
  LabelArea = new QScrollArea(this);
  LabelArea->setObjectName(QStringLiteral("LabelArea"));
  LabelArea->setFrameShape(QFrame::NoFrame);
  LabelArea->setWidgetResizable(true);
  LabelArea->viewport()->setAutoFillBackground(false);
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it.
  Label1 = new QLabel;
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelArea->setWidget(Label1);
  bevel_ = new QFrame(this);
  bevel_->setObjectName(QStringLiteral("Bevel1"));
  static_cast<QFrame*>(bevel_)->setFrameShape(QFrame::HLine);
  static_cast<QFrame*>(bevel_)->setFrameShadow(QFrame::Sunken);
  layoutBox();
}

QPushButton* BoxDialog::addButton(const QString& objectName, const QString& caption, int x, int result) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(objectName);
  // The designed x is kept beside the button because layoutBox always starts from it; shifting the
  // current position instead would add up with every layout.
  buttons_.push_back({b, x});
  connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
  layoutBox();
  return b;
}

void BoxDialog::watchAll() {
  installEventFilter(this);
  // A mouse event goes to the child under the pointer first, so every child needs the filter. Only
  // children that exist now are found, which is why the constructors call this last.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void BoxDialog::layoutBox() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The window's frame and title take part of the screen too.
  const int widest = std::max(DesignedLabelWidth, room.width() - 60 - 48);
  // ClientHeight - labelHeight_ is the part of the box that is not text, 59 by default. On a
  // screen with 768 usable rows the text may take 768 - 59 - 64 = 645. The max keeps this at or
  // above labelHeight_, as std::clamp below requires.
  const int highest = std::max(labelHeight_, room.height() - (ClientHeight - labelHeight_) - 64);
  const QString text = Label1->text();
  const QFontMetrics metrics(Label1->font());
  int width = DesignedLabelWidth;
  if (!text.isEmpty() && Label1->heightForWidth(DesignedLabelWidth) > labelHeight_) {
    // Wider first, up to what the longest line needs, then longer.
    int oneLine = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) oneLine = std::max(oneLine, metrics.horizontalAdvance(line));
    // A 600-pixel line asks for 608 and gets 520, while a 100-pixel line keeps the designed 253.
    width = std::clamp(oneLine + 8, DesignedLabelWidth, LabelMaxWidth);
  }
  // A word longer than a line (a path) widens the box as far as the screen allows.
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
    width = std::max(width, std::min(widest, metrics.horizontalAdvance(word) + 8));
  const int needed = text.isEmpty() ? 0 : Label1->heightForWidth(width);
  const int height = std::clamp(needed, labelHeight_, highest);
  // Beyond the screen the text scrolls; the bar takes room of its own.
  const int bar = needed > height ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  // Everything under the text moves down by this much, and the window grows by the same amount.
  const int extra = height - labelHeight_;
  const int boxWidth = width + bar + 60;
  LabelArea->setGeometry(LabelX, 8, width + bar, height);
  if (below_) below_->setGeometry(LabelX, below_->property("designY").toInt() + extra, width + bar, below_->height());
  bevel_->setGeometry(8, ButtonY - 10 + extra, boxWidth - 16, 2);
  // Half of the growth goes to the left of the buttons, so the group stays centred: a text width
  // of 353 makes the box 413 wide and moves each button by (413 - 313) / 2 = 50.
  const int shift = (boxWidth - ClientWidth) / 2 + buttonShift_;
  for (const auto& [button, x] : buttons_) button->setGeometry(x + shift, ButtonY + extra, ButtonWidth, ButtonHeight);
  setFixedSize(boxWidth, ClientHeight + extra);
}

void BoxDialog::setText(const QString& text) {
  QString shown = text;
  // CR LF must be replaced before the single CR, or each pair would turn into two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Label1->setText(shown);
  layoutBox();
}

// QDialog's own reject would end the box with 0, a code the callers of these boxes do not get
// otherwise.
void BoxDialog::reject() { done(mrCancel); }

bool BoxDialog::eventFilter(QObject* watched, QEvent* event) {
  // Acting on the release and returning true keeps the widget under the pointer from handling that
  // event as well.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    done(rightClickResult_);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void BoxDialog::keyPressEvent(QKeyEvent* event) {
  // Escape is taken before QDialog sees it, since QDialog would call reject and so give mrCancel
  // even where escapeResult_ is mrAbort.
  if (event->key() == Qt::Key_Escape) {
    done(escapeResult_);
    return;
  }
  QDialog::keyPressEvent(event);
}

TErrorDlg::TErrorDlg(QWidget* parent) : BoxDialog(parent, mrOk) {
  setObjectName(QStringLiteral("ErrorDlg"));
  Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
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

// Hiding the third button shifts the designed 26 and 112 to 76 and 162, so the pair spans 76 to
// 237 in a box 313 wide.
void TYesNoDialog::setShowCancel(bool show) {
  AbortBtn->setVisible(show);
  // Without the third button the pair stands under the middle of the text.
  buttonShift_ = show ? 0 : 50;
  layoutBox();
}

TfEdit::TfEdit(QWidget* parent) : BoxDialog(parent, mrAbort) {
  setObjectName(QStringLiteral("fEdit"));
  Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  // A shorter text area makes room for the edit: the text ends at 64, the edit stands at 72 to 96
  // and the line at 114.
  labelHeight_ = 56;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(LabelX, 72, DesignedLabelWidth, 24);
  // layoutBox moves the edit, so its designed top is kept apart from the geometry and the growth
  // is added to this value each time.
  Edit1->setProperty("designY", 72);
  below_ = Edit1;
  layoutBox();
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

int QtBoxDriver::inputBox(const QString& caption, const QString& prompt, QString& text) {
  TfEdit dlg(parent_);
  dlg.setWindowTitle(caption);
  dlg.setText(prompt);
  dlg.Edit1->setText(text);
  dlg.Edit1->selectAll();
  dlg.Edit1->setFocus();
  const int result = dlg.exec();
  // The text is written back however the box ended, so the caller has to look at the result before
  // using it.
  text = dlg.Edit1->text();
  return result;
}
