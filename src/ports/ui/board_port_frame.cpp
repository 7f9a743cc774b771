/*
 * Builds the top part of an editor frame for a port that runs on a board, and drives the export of
 * its signal list. The constructor lays out the widgets and connects them; showTop then fills them
 * from the port, and readTop brings the place back. A board choice goes to the port at once,
 * without waiting for readTop. The export handler asks for a file in a dialog and leaves the
 * writing to exportTo of the derived frame.
 */
#include "ports/ui/board_port_frame.h"

#include "model/ui/addr_picker.h"
#include "platform/codec.h"
#include "ports/iec_port.h"
#include "shell/main_commands.h"
#include "shell/treeframe.h"
#include "shell/ui/board_choice.h"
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
  PortNameLabel->setWordWrap(true);
  body_->addWidget(PortNameLabel);

  top_ = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  top_->setRowWrapPolicy(QFormLayout::WrapLongRows);
  // With this policy the form does not stretch its fields, so the place edit gets its width from
  // its own minimum of 320.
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
  board_ = new TBoardChoice(this);
  BlockBox = board_->BlockBox;
  SpeedButton1 = board_->SpeedButton1;
  top_->addRow(QStringLiteral("Плата"), board_);
  SaveButton = new QPushButton(QString::fromUtf8(kind.ExportCaption), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  top_->addRow(QString(), SaveButton);
  body_->addLayout(top_);

  // activated fires for a choice by the user and not for changes made from code, so filling the
  // box in showTop attaches no board.
  connect(BlockBox, &QComboBox::activated, this, &TBoardPortFrame::BlockBoxChange);
  connect(SpeedButton1, &QPushButton::clicked, this, &TBoardPortFrame::SpeedButton1Click);
  connect(SaveButton, &QPushButton::clicked, this, &TBoardPortFrame::SaveButtonClick);
}

// Null when the frame has no item or the item is not a TIecPort, so the handlers test the result.
TIecPort* TBoardPortFrame::port() const { return dynamic_cast<TIecPort*>(item()); }

void TBoardPortFrame::showTop(TIecPort& p) {
  PlaceEdit->setText(p.Place);
  AddrEdit->setText(QString::number(p.Number));
  board_->ShowFor(p.treeFrame(), p);
}

void TBoardPortFrame::readTop(TIecPort& p) const { p.Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName); }

void TBoardPortFrame::BlockBoxChange(int index) {
  TIecPort* p = port();
  if (!p) return;
  board_->Attach(*p, index);
  boardChanged();
}

void TBoardPortFrame::SpeedButton1Click() {
  if (TIecPort* p = port()) p->GotoLink();
}

void TBoardPortFrame::SaveButtonClick() {
  TIecPort* p = port();
  if (!p) return;
  // Edits still held by the widgets enter the port here, before the export reads it.
  if (readBack_) p->ReadFrame();
  // The dialog waits in an event loop: the frame may be let go meanwhile.
  QPointer<TBoardPortFrame> self(this);
  const QString start = IniFileName.isEmpty() ? exeFolder_ : IniFileName;
  const QString file = dialogs_ ? dialogs_(SignalListDialog(), this, start) : QtFileDialogs::Run(SignalListDialog(), this, start);
  if (!self || file.isEmpty()) return;
  // Remembered before the export runs, so the next dialog starts at this file even if writing it
  // fails.
  IniFileName = file;
  // The pointer taken before the dialog may be stale by now, so the port is looked up again.
  if ((p = port())) exportTo(*p, file);
}
