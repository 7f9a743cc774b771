/*
 * Shows a DeviceAddressChoice as a field of numbered panels and turns mouse actions into calls on
 * it. A panel reports only its address; the dialog passes it to the choice and, if that accepts
 * the click, redraws the panel from the record. Marks and the chosen type live in the caller's
 * object and are written at once, so after a cancel only the result of exec tells that they are
 * not to be used. InstallDevicePickers hooks the dialog into the frame's services.
 */
#include "devices/ui/select_rtu.h"

#include "devices/address_choice.h"
#include "devices/device_services.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace {

// Size of a panel and also the step between neighbours, so the panels within a block touch.
constexpr int PanelWidth = 30;
constexpr int PanelHeight = 26;

QColor silver() { return QColor(192, 192, 192); }

}  // namespace

// --- TAddrPanel ------------------------------------------------------------------

TAddrPanel::TAddrPanel(int address, QWidget* parent) : QFrame(parent), address_(address) {
  setObjectName(QStringLiteral("AddrPanel%1").arg(address));
  setFixedSize(PanelWidth, PanelHeight);
  setLineWidth(1);
  // Without this the Window colour that ShowState sets would not be painted.
  setAutoFillBackground(true);
  QFont f = font();
  f.setBold(true);
  f.setPointSize(8);
  setFont(f);
  // Without tracking, move events would come only while a button is held, and the status line
  // would not follow the mouse.
  setMouseTracking(true);
  ShowState(false, false, QString());
}

QColor TAddrPanel::TextColor() const { return palette().color(QPalette::WindowText); }

// Free is raised, silver and blue; marked is sunken and white; taken is black without a frame, so
// the shadow set next has no visible effect for it.
void TAddrPanel::ShowState(bool taken, bool marked, const QString& hint) {
  setFrameShape(taken ? QFrame::NoFrame : QFrame::Panel);
  setFrameShadow(marked ? QFrame::Sunken : QFrame::Raised);
  QPalette p = palette();
  p.setColor(QPalette::Window, marked ? QColor(Qt::white) : silver());
  p.setColor(QPalette::WindowText, taken ? QColor(Qt::black) : QColor(Qt::blue));
  setPalette(p);
  setToolTip(hint);
  update();
}

void TAddrPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(TextColor());
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, Caption());
}

// Any other button pressed in between clears the flag and so cancels a click that has begun.
void TAddrPanel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

// A click needs the left button pressed and released on the same panel; dragging off before the
// release cancels it. The flag is cleared before the signal goes out, so a handler finds the panel
// at rest.
void TAddrPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) Q_EMIT clicked(address_);
}

// While a button is held Qt keeps sending the moves to the pressed panel, so the status line stays
// with that address even when the mouse is over another.
void TAddrPanel::mouseMoveEvent(QMouseEvent* event) {
  Q_EMIT hovered(address_);
  event->accept();
}

// --- TSelectRTU ------------------------------------------------------------------

TSelectRTU::TSelectRTU(DeviceAddressChoice& choice, QWidget* parent) : QDialog(parent), choice_(choice) {
  setObjectName(QStringLiteral("SelectRTU"));
  setWindowTitle(QStringLiteral("Выбор сетевых адресов добавляемых устройств"));
  setProperty("helpContext", HelpContext);
  setModal(true);
  setFixedSize(531, 508);

  Label1 = new QLabel(QStringLiteral("Тип устройства"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(10, 10, 100, 20);
  TypeBox = new QComboBox(this);
  TypeBox->setObjectName(QStringLiteral("TypeBox"));
  TypeBox->setEditable(false);
  QFont bold = TypeBox->font();
  bold.setBold(true);
  TypeBox->setFont(bold);
  TypeBox->setToolTip(QStringLiteral("Выбранный блок"));
  TypeBox->setGeometry(110, 8, 230, 24);
  QStringList types = choice.Types();
  std::sort(types.begin(), types.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  TypeBox->addItems(types);
  // Filling the box selects its first entry, so this sets it back to none. The signal is connected
  // only afterwards, which keeps the filling from writing to ChosenType.
  TypeBox->setCurrentIndex(-1);
  TypeBox->installEventFilter(this);
  connect(TypeBox, &QComboBox::currentTextChanged, this, [this](const QString& text) { choice_.ChosenType = text; });

  AddBtn = new QPushButton(QStringLiteral("Добавить"), this);
  AddBtn->setObjectName(QStringLiteral("AddBtn"));
  AddBtn->setDefault(true);
  AddBtn->setGeometry(350, 6, 84, 28);
  BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(440, 6, 84, 28);
  connect(AddBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

  panels_.reserve(PanelCount);
  for (int p = 0; p < PanelCount; ++p) {
    const int i = p % 16, j = p / 16;
    auto* panel = new TAddrPanel(p + 1, this);
    // Each block of four adds a gap of 10 across and 8 down. Address 21 is p = 20, so i = 4 and j
    // = 1: x = 120 + 10 + 10 = 140, y = 26 + 0 + 40 = 66.
    panel->move(PanelWidth * i + 10 * (i / 4) + 10, PanelHeight * j + 8 * (j / 4) + 40);
    connect(panel, &TAddrPanel::clicked, this, &TSelectRTU::AddrPanelClick);
    connect(panel, &TAddrPanel::hovered, this, &TSelectRTU::AddrPanelMouseMove);
    panels_.push_back(panel);
    // A panel past the last address is still stored, so index = address - 1 holds throughout, but
    // it is hidden and the choice is not asked for its record.
    if (p + 1 > DeviceAddressChoice::MaxAddress)
      panel->hide();
    else
      showPanel(p + 1);
  }

  Panel1 = new QLabel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Panel1->setGeometry(0, 508 - 22, 531, 22);
  // Enter is "Добавить" from the start.
  AddBtn->setFocus();
}

TAddrPanel* TSelectRTU::Panel(int address) const {
  return address >= 1 && address <= PanelCount ? panels_[size_t(address - 1)] : nullptr;
}

// The record is read before the panel is looked up, so the address must be one the choice knows.
// The tip takes the type from the record, not from the type box.
void TSelectRTU::showPanel(int address) {
  const DeviceAddressChoice::Record& r = choice_.At(address);
  if (TAddrPanel* p = Panel(address)) p->ShowState(r.Taken, r.Marked, r.Marked ? r.TypeText : QString());
}

void TSelectRTU::AddrPanelClick(int address) {
  if (choice_.Click(address)) showPanel(address);
}

void TSelectRTU::AddrPanelMouseMove(int address) { Panel1->setText(choice_.StatusText(address)); }

bool TSelectRTU::eventFilter(QObject* watched, QEvent* event) {
  // The type list drops down when the box takes the focus from the keyboard
  // (a click opens it by itself).
  if (watched == TypeBox && event->type() == QEvent::FocusIn) {
    // The cast relies on the FocusIn test above. Other reasons are left out; focus coming back
    // from the closed list, for one, would open it again.
    const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
    if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason)
      TypeBox->showPopup();
  }
  return QDialog::eventFilter(watched, event);
}

// Replaces the handler set before. The lambda captures nothing, so it does not depend on the
// frame's lifetime, and each call builds a new dialog that blocks until it is closed.
void InstallDevicePickers(TFrame1& frame) {
  DeviceServices::Of(frame).PickAddresses = [](DeviceAddressChoice& choice) {
    TSelectRTU dialog(choice);
    return dialog.exec() == QDialog::Accepted;
  };
}
