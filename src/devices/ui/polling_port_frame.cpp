#include "devices/ui/polling_port_frame.h"

#include "devices/polling_port.h"
#include "model/ui/addr_picker.h"
#include "shell/treeframe.h"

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
  layout->addWidget(PortNameLabel);

  auto* form = new QFormLayout;
  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  MakeAddrEdit(*this, AddrEdit, [this](TItem& item) {
    if (auto* p = dynamic_cast<TPollingPort*>(&item)) {
      p->PortNumberChanged();
      showCount(*p);
    }
  });
  form->addRow(QStringLiteral("Адрес порта"), AddrEdit);
  if (kind.HasBoard) {
    auto* row = new QHBoxLayout;
    BlockBox = new QComboBox(this);
    BlockBox->setObjectName(QStringLiteral("BlockBox"));
    BlockBox->setMinimumWidth(160);
    SpeedButton1 = new QPushButton(QStringLiteral("Настроить"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    row->addWidget(BlockBox);
    row->addWidget(SpeedButton1);
    row->addStretch();
    form->addRow(QStringLiteral("Плата"), row);
    connect(BlockBox, &QComboBox::activated, this, &TPollingPortFrame::BlockBoxChange);
    connect(SpeedButton1, &QPushButton::clicked, this, &TPollingPortFrame::SpeedButton1Click);
  }
  layout->addLayout(form);
  // A member's own rows continue the form, so that the captions line up.
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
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
  if (!BlockBox) return;
  BoardChoiceList choices;
  p->treeFrame().FillBoardList(p, p->InterfaceMask, choices);
  BlockBox->clear();
  boards_.assign(1, nullptr);
  BlockBox->addItem(QString());
  int selected = 0;
  for (const BoardChoice& c : choices) {
    if (c.board && c.board == p->LinkedBlock) selected = BlockBox->count();
    BlockBox->addItem(c.text);
    boards_.push_back(c.board);
  }
  BlockBox->setCurrentIndex(selected);
}

void TPollingPortFrame::BlockBoxChange(int index) {
  TPollingPort* p = port();
  if (!p || index < 0 || size_t(index) >= boards_.size()) return;
  p->AttachFromCombo(index, boards_[size_t(index)]);
}

void TPollingPortFrame::SpeedButton1Click() {
  if (TPollingPort* p = port()) p->GotoLink();
}

const PollingPortFrameKind TPortKPFrame::Kind{"TPortKPFrame", 22, "Порт опроса КП",
                                              "Количество подключенных устройств = %1", true};

TPortKPFrame::TPortKPFrame(QWidget* parent, TPollingPort& port) : TPollingPortFrame(parent, port, Kind) {}
