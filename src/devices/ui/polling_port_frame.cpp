/*
 * Builds the editor the polling ports share: a heading, the address field, an optional board row
 * and the device count, with the texts and the board row set by the PollingPortFrameKind passed
 * in. showFrom copies a port into these widgets. In the other direction a picked address or board
 * goes to the port at once, through the callbacks below. The handlers look the port up anew
 * through port() and do nothing when it gives null.
 */
#include "devices/ui/polling_port_frame.h"

#include "devices/polling_port.h"
#include "model/ui/addr_picker.h"
#include "shell/treeframe.h"
#include "shell/ui/board_choice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPollingPortFrame::TPollingPortFrame(QWidget* parent, TPollingPort& port, const PollingPortFrameKind& kind)
    : TEditorFrame(parent, QString::fromLatin1(kind.FrameClass), kind.HelpContext, &port),
      countFormat_(QString::fromUtf8(kind.CountFormat)) {
  auto* layout = new QVBoxLayout(this);
  PortNameLabel = new QLabel(QString::fromUtf8(kind.Heading), this);
  PortNameLabel->setObjectName(QStringLiteral("PortNameLabel"));
  QFont bold = PortNameLabel->font();
  bold.setBold(true);
  PortNameLabel->setFont(bold);
  PortNameLabel->setWordWrap(true);
  layout->addWidget(PortNameLabel);

  auto* form = new QFormLayout;
  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  MakeAddrEdit(*this, AddrEdit, [this](TItem& item) {
    // The count is shown again as soon as the port has handled its new number, without waiting for
    // the next showFrom.
    if (auto* p = dynamic_cast<TPollingPort*>(&item)) {
      p->PortNumberChanged();
      showCount(*p);
    }
  });
  form->addRow(QStringLiteral("Адрес порта"), AddrEdit);
  // Without a board row board_, BlockBox and SpeedButton1 stay null, so later code must test
  // board_ before using it.
  if (kind.HasBoard) {
    board_ = new TBoardChoice(this);
    BlockBox = board_->BlockBox;
    SpeedButton1 = board_->SpeedButton1;
    form->addRow(QStringLiteral("Плата"), board_);
    // activated comes only from the user's choice, so setting the box from code attaches nothing.
    // The call is virtual and reaches a derived frame's override.
    connect(BlockBox, &QComboBox::activated, this, &TPollingPortFrame::BlockBoxChange);
    connect(SpeedButton1, &QPushButton::clicked, this, &TPollingPortFrame::SpeedButton1Click);
  }
  layout->addLayout(form);
  // A member's own rows continue the form, so that the captions line up.
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  // In a narrow panel a long row puts its field under the caption.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  own_ = form;
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  layout->addWidget(CountLabel);
  layout->addStretch();
}

TPollingPort* TPollingPortFrame::port() const { return dynamic_cast<TPollingPort*>(item()); }

void TPollingPortFrame::showCount(const TPollingPort& p) {
  CountLabel->setText(countFormat_.arg(p.DeviceCount));
}

void TPollingPortFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPollingPort*>(&item);
  if (!p) return;
  AddrEdit->setText(QString::number(p->Number));
  showCount(*p);
  if (board_) board_->ShowFor(p->treeFrame(), *p);
}

void TPollingPortFrame::BlockBoxChange(int index) {
  if (TPollingPort* p = port(); p && board_) board_->Attach(*p, index);
}

void TPollingPortFrame::SpeedButton1Click() {
  if (TPollingPort* p = port()) p->GotoLink();
}

const PollingPortFrameKind TPortKPFrame::Kind{"TPortKPFrame", 22, "Порт опроса КП",
                                              "Количество подключенных устройств = %1", true};

TPortKPFrame::TPortKPFrame(QWidget* parent, TPollingPort& port) : TPollingPortFrame(parent, port, Kind) {}
