#include "ports/ui/board_port_frame.h"

#include "model/ui/addr_picker.h"
#include "platform/codec.h"
#include "ports/iec_port.h"
#include "shell/main_commands.h"
#include "shell/treeframe.h"
#include "shell/ui/mainwindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const FileDialogSpec& SignalListDialog() {
  static const FileDialogSpec spec{QStringLiteral("SaveDialog1"), QStringLiteral("Сохранить как"),
                                   QStringLiteral("Список параметров|*.ini|Все файлы  (*.*)|*.*"),
                                   QStringLiteral("ini"), true};
  return spec;
}

TBoardPortFrame::TBoardPortFrame(QWidget* parent, TIecPort& port, const BoardPortFrameKind& kind, QString exeFolder,
                                 SaveDialogRunner dialogs)
    : TEditorFrame(parent, QString::fromLatin1(kind.FrameClass), kind.HelpContext, &port),
      readBack_(kind.ReadBackBeforeExport),
      exeFolder_(std::move(exeFolder)),
      dialogs_(std::move(dialogs)) {
  body_ = new QVBoxLayout(this);
  PortNameLabel = new QLabel(QString::fromUtf8(kind.Heading), this);
  PortNameLabel->setObjectName(QStringLiteral("PortNameLabel"));
  QFont bold = PortNameLabel->font();
  bold.setBold(true);
  PortNameLabel->setFont(bold);
  body_->addWidget(PortNameLabel);

  top_ = new QFormLayout;
  top_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  PlaceEdit = new QLineEdit(this);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  PlaceEdit->setMaxLength(TItem::MaxName);
  PlaceEdit->setMinimumWidth(320);
  top_->addRow(QStringLiteral("Место установки ПУ"), PlaceEdit);
  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  MakeAddrEdit(*this, AddrEdit);
  top_->addRow(QStringLiteral("Адрес порта"), AddrEdit);
  auto* row = new QHBoxLayout;
  BlockBox = new QComboBox(this);
  BlockBox->setObjectName(QStringLiteral("BlockBox"));
  BlockBox->setMinimumWidth(160);
  SpeedButton1 = new QPushButton(QStringLiteral("Настроить"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  row->addWidget(BlockBox);
  row->addWidget(SpeedButton1);
  row->addStretch();
  top_->addRow(QStringLiteral("Плата"), row);
  SaveButton = new QPushButton(QString::fromUtf8(kind.ExportCaption), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  top_->addRow(QString(), SaveButton);
  body_->addLayout(top_);

  connect(BlockBox, &QComboBox::activated, this, &TBoardPortFrame::BlockBoxChange);
  connect(SpeedButton1, &QPushButton::clicked, this, &TBoardPortFrame::SpeedButton1Click);
  connect(SaveButton, &QPushButton::clicked, this, &TBoardPortFrame::SaveButtonClick);
}

TIecPort* TBoardPortFrame::port() const { return dynamic_cast<TIecPort*>(item()); }

void TBoardPortFrame::showTop(TIecPort& p) {
  PlaceEdit->setText(p.Place);
  AddrEdit->setText(QString::number(p.Number));
  BoardChoiceList choices;
  p.treeFrame().FillBoardList(&p, p.InterfaceMask, choices);
  BlockBox->clear();
  boards_.assign(1, nullptr);
  BlockBox->addItem(QString());
  int selected = 0;
  for (const BoardChoice& c : choices) {
    if (c.board && c.board == p.LinkedBlock) selected = BlockBox->count();
    BlockBox->addItem(c.text);
    boards_.push_back(c.board);
  }
  BlockBox->setCurrentIndex(selected);
}

void TBoardPortFrame::readTop(TIecPort& p) const { p.Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName); }

void TBoardPortFrame::BlockBoxChange(int index) {
  TIecPort* p = port();
  if (!p || index < 0 || size_t(index) >= boards_.size()) return;
  p->AttachFromCombo(index, boards_[size_t(index)]);
  boardChanged();
}

void TBoardPortFrame::SpeedButton1Click() {
  if (TIecPort* p = port()) p->GotoLink();
}

void TBoardPortFrame::SaveButtonClick() {
  TIecPort* p = port();
  if (!p) return;
  if (readBack_) p->ReadFrame();
  // The dialog waits in an event loop: the frame may be let go meanwhile.
  QPointer<TBoardPortFrame> self(this);
  const QString start = IniFileName.isEmpty() ? exeFolder_ : IniFileName;
  const QString file = dialogs_ ? dialogs_(SignalListDialog(), this, start) : QtFileDialogs::Run(SignalListDialog(), this, start);
  if (!self || file.isEmpty()) return;
  IniFileName = file;
  if ((p = port())) exportTo(*p, file);
}
