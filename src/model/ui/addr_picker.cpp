/*
 * Lets the user pick a port number from a popup grid of buttons and writes it to the edited item.
 * A press on the address edit is caught by an event filter, which queues PickPortNumber. That
 * shows the form through ShowAddrPicker and waits in a nested event loop until the form emits
 * finished(). Other events run during the wait, so the edit, the frame and its item are checked
 * again before anything is written.
 */
#include "model/ui/addr_picker.h"

#include "model/context.h"
#include "model/item.h"
#include "model/tree.h"
#include "model/ui/editor_frame.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// --- TAddrButton ---------------------------------------------------------------

TAddrButton::TAddrButton(int address, QWidget* parent) : QFrame(parent), address_(address) {
  setObjectName(QStringLiteral("AddrButton%1").arg(address));
  setFixedSize(TAddrEditForm::ButtonSize, TAddrEditForm::ButtonSize);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(1);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  // The caption colour lives in the palette and also serves as state: the form's hover() takes
  // black to mean a used address.
  p.setColor(QPalette::WindowText, TAddrEditForm::Navy());
  setPalette(p);
  QFont f = font();
  f.setBold(true);
  f.setPointSize(8);
  setFont(f);
  // Without tracking, move events arrive only while a mouse button is held, and hovered() would
  // not fire on plain movement.
  setMouseTracking(true);
}

QColor TAddrButton::TextColor() const { return palette().color(QPalette::WindowText); }

void TAddrButton::setTextColor(const QColor& color) {
  if (TextColor() == color) return;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
  update();
}

void TAddrButton::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(TextColor());
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, Caption());
}

void TAddrButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  event->accept();
}

void TAddrButton::mouseReleaseEvent(QMouseEvent* event) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  // A click needs both press and release on the button, so dragging off before release cancels it.
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // Emitted last, once the button's own state is settled, because the receiver ends the wait and
  // hides the form.
  if (click) Q_EMIT clicked(address_);
}

void TAddrButton::mouseMoveEvent(QMouseEvent* event) {
  Q_EMIT hovered(this);
  event->accept();
}

// --- TAddrEditForm -------------------------------------------------------------

TAddrEditForm::TAddrEditForm(int first, int last, const std::bitset<256>& used, int own, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  build(first, last, used, own);
}

TAddrEditForm::TAddrEditForm(const TItem& port, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  build(port.ctx().PortNumberMin, port.ctx().PortNumberMax, UsedNumbers(port), port.Number);
}

// The port itself is left out, so its own number counts as used only if a sibling has it too.
// Without a node or a parent node the set is empty.
std::bitset<256> TAddrEditForm::UsedNumbers(const TItem& port) {
  std::bitset<256> used;
  const TreeNode* node = FindNode(&port);
  const TreeNode* parent = node ? node->parent() : nullptr;
  if (!parent) return used;
  for (int i = 0; i < parent->count(); ++i) {
    const TItem* other = parent->child(i)->data();
    if (other && other != &port) used.set(other->Number);
  }
  return used;
}

void TAddrEditForm::build(int first, int last, const std::bitset<256>& used, int own) {
  setObjectName(QStringLiteral("TAddrEditForm"));
  // The click that closes the popup from outside goes nowhere else: it must
  // not change the selection behind the port frame that waits for us.
  setAttribute(Qt::WA_NoMouseReplay);
  first_ = first;
  own_ = own;
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // One row of 24 plus a pixel of margin above and below; each further row adds 24. Nine addresses
  // take three rows, so the height is 26 + 48 = 74.
  int height = 26;
  const int width = ButtonsPerRow * ButtonSize + 2;
  int c = 0, r = 0;
  // Clamped to 0..255 because the bitset has 256 places and test() throws beyond them.
  for (int a = std::max(first, 0); a <= std::min(last, 255); ++a) {
    if (c == ButtonsPerRow) {
      c = 0;
      ++r;
      height += ButtonSize;
    }
    auto* b = new TAddrButton(a, Panel1);
    b->move(c * ButtonSize + 1, r * ButtonSize + 1);
    if (used.test(size_t(a))) {
      b->setFrameShape(QFrame::NoFrame);
      b->setTextColor(Qt::black);
    }
    // Comes after the used check, so the own address turns white even if a sibling shares it.
    if (a == own) b->setTextColor(Qt::white);
    connect(b, &TAddrButton::clicked, this, &TAddrEditForm::choose);
    connect(b, &TAddrButton::hovered, this, &TAddrEditForm::hover);
    buttons_.push_back(b);
    ++c;
  }
  setFixedSize(width, height);
  Panel1->setGeometry(0, 0, width, height);
}

TAddrButton* TAddrEditForm::Button(int address) const {
  // Buttons start at the clamped first address. With first 1, address 5 is at index 4.
  const int i = address - std::max(first_, 0);
  return i >= 0 && i < int(buttons_.size()) ? buttons_[size_t(i)] : nullptr;
}

// Repaints every button that is not black to its resting colour before lighting the one under the
// mouse, which clears the previous highlight without remembering it.
void TAddrEditForm::hover(TAddrButton* under) {
  for (TAddrButton* b : buttons_)
    if (b->TextColor() != QColor(Qt::black)) b->setTextColor(b->Address() == own_ ? QColor(Qt::white) : Navy());
  if (under && under->TextColor() != QColor(Qt::black)) under->setTextColor(Bright());
}

void TAddrEditForm::choose(int address) {
  // Set before finish(), so the choice is in place when finished() ends the wait.
  chosen_ = address;
  finish();
  hide();
}

void TAddrEditForm::finish() {
  // choose() finishes and then hides, and hiding finishes again through hideEvent; the flag keeps
  // finished() to a single emission.
  if (done_) return;
  done_ = true;
  Q_EMIT finished();
}

// Every way of closing the popup ends here, so a wait cannot outlast the visible form.
void TAddrEditForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  finish();
}

// --- Showing and waiting -------------------------------------------------------

namespace {

bool pickerOpen() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TAddrEditForm*>(w) && w->isVisible()) return true;
  return false;
}

}  // namespace

std::optional<int> ShowAddrPicker(const TItem& port, QLineEdit* edit) {
  if (!edit || pickerOpen()) return std::nullopt;
  // The edit may be destroyed during the wait; the guard then becomes null and the edit is not
  // touched.
  QPointer<QLineEdit> guard(edit);
  // Top-level and on the stack: nothing else may free it while we wait.
  TAddrEditForm form(port);
  form.move(edit->mapToGlobal(QPoint(0, edit->height())));
  QEventLoop loop;
  QObject::connect(&form, &TAddrEditForm::finished, &loop, &QEventLoop::quit);
  // If the edit goes away the form hides, which in turn emits finished() and quits the loop.
  QObject::connect(edit, &QObject::destroyed, &form, &QWidget::hide);
  form.show();
  // If the form was already closed while being shown, finished() has gone out and the loop would
  // never be told to quit.
  if (!form.Done()) loop.exec();
  form.hide();
  if (!guard) return std::nullopt;
  if (form.Chosen()) edit->setText(QString::number(*form.Chosen()));
  return form.Chosen();
}

bool PickPortNumber(TEditorFrame& frame, QLineEdit* edit, const std::function<void(TItem&)>& after) {
  TItem* port = frame.item();
  if (!port) return false;
  QPointer<TEditorFrame> guard(&frame);
  const std::optional<int> chosen = ShowAddrPicker(*port, edit);
  // While the picker waited the selection may have moved on: the frame then
  // no longer edits the port (or is gone), and nothing is written.
  if (!chosen || !guard || frame.item() != port) return false;
  // The form offers only addresses in 0..255, so the cast loses nothing.
  port->Number = uint8_t(*chosen);
  port->UpdateCaption();
  if (after) after(*port);
  return true;
}

namespace {

class AddrEditFilter : public QObject {
public:
  // The edit is the parent and deletes the filter with itself, so the plain edit_ pointer is good
  // for as long as the filter lives. The frame has no such tie and is held by a QPointer.
  AddrEditFilter(TEditorFrame& frame, QLineEdit* edit, std::function<void(TItem&)> after)
      : QObject(edit), frame_(&frame), edit_(edit), after_(std::move(after)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // The wait runs once the press has been handled, so no handler of the
      // edit is on the stack while the frame may be let go of.
      QMetaObject::invokeMethod(
          this,
          [this] {
            // The frame may have dropped its item between the press and this queued call.
            if (frame_ && !frame_->item()) return;
            if (frame_) PickPortNumber(*frame_, edit_, after_);
          },
          Qt::QueuedConnection);
      // The press is consumed, so the edit itself does not handle it. Other buttons and events
      // pass through.
      return true;
    }
    return false;
  }

private:
  QPointer<TEditorFrame> frame_;
  QLineEdit* edit_;
  std::function<void(TItem&)> after_;
};

}  // namespace

void MakeAddrEdit(TEditorFrame& frame, QLineEdit* edit, std::function<void(TItem&)> after) {
  if (!edit) return;
  edit->setReadOnly(true);
  edit->setFixedWidth(TAddrEditForm::EditWidth());
  // The edit takes ownership of the filter. Calling this twice on one edit would install two
  // filters.
  edit->installEventFilter(new AddrEditFilter(frame, edit, std::move(after)));
}
