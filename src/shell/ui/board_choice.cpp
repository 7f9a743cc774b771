/*
 * Fills a combo box with the boards a port may use and turns a chosen index back into a board.
 * ShowFor builds the entries and a parallel vector of board pointers; Attach reads that vector, so
 * it depends on the last ShowFor.
 */
#include "shell/ui/board_choice.h"

#include "model/item.h"
#include "shell/treeframe.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

TBoardChoice::TBoardChoice(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  BlockBox = new QComboBox(this);
  BlockBox->setObjectName(QStringLiteral("BlockBox"));
  BlockBox->setMinimumWidth(160);
  SpeedButton1 = new QPushButton(QStringLiteral("Настроить"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  row->addWidget(BlockBox);
  row->addWidget(SpeedButton1);
  row->addStretch();
}

void TBoardChoice::ShowFor(TFrame1& tree, TPort& port) {
  BoardChoiceList choices;
  tree.FillBoardList(&port, port.InterfaceMask, choices);
  BlockBox->clear();
  // Slot 0 pairs with the empty entry, which keeps combo and vector indexes equal.
  boards_.assign(1, nullptr);
  BlockBox->addItem(QString());
  int selected = 0;
  for (const BoardChoice& c : choices) {
    // Taken before addItem, count() is the index this entry will get: 1 for the first board.
    if (c.board && c.board == port.LinkedBlock) selected = BlockBox->count();
    BlockBox->addItem(c.text);
    boards_.push_back(c.board);
  }
  BlockBox->setCurrentIndex(selected);
}

void TBoardChoice::Attach(TPort& port, int index) {
  // Ignores -1, which a combo box without a selection reports, and indexes past the list.
  if (index < 0 || size_t(index) >= boards_.size()) return;
  port.AttachFromCombo(index, boards_[size_t(index)]);
}
