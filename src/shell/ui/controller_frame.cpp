/*
 * Builds the editor of a controller and passes the user's choices on to the TController it edits.
 * showFrom copies the controller into the widgets, while the handlers for the model box, the
 * buttons and the table change the model and then show what it holds afterwards. The flag showing_
 * separates the two directions: while it is set, a change of the model box is not taken for a
 * choice of the user. The handlers ask controller() again after steps that rebuild the model,
 * instead of relying on the pointer they began with.
 */
#include "shell/ui/controller_frame.h"

#include "model/context.h"
#include "model/tree.h"
#include "shell/controller.h"
#include "shell/treeframe.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Both table columns keep a TreeNode* under this role. showFrom writes it and
// portCellDoubleClicked reads it, so the stored type must stay the same in both.
constexpr int ObjectRole = Qt::UserRole + 1;
}

TControllerFrame::TControllerFrame(QWidget* parent, TController& ctl, std::function<void()> identify)
    : TEditorFrame(parent, QStringLiteral("TControllerFrame"), 15, &ctl), identify_(std::move(identify)) {
  auto* layout = new QVBoxLayout(this);

  auto* typeGroup = new QGroupBox(QStringLiteral("Выбор типа контроллера"), this);
  auto* tl = new QHBoxLayout(typeGroup);
  TypeBox = new QComboBox(typeGroup);
  TypeBox->setObjectName(QStringLiteral("TypeBox"));
  // The type goes in as an int because showFrom looks it up with findData(int(...)). The position
  // in the list has no meaning of its own.
  for (const ControllerIdent& id : models::ModelTable()) TypeBox->addItem(id.ModelName, int(id.Type));
  CheckButton = new QPushButton(QStringLiteral("Определить тип"), typeGroup);
  CheckButton->setObjectName(QStringLiteral("CheckButton"));
  tl->addWidget(TypeBox, 1);
  tl->addWidget(CheckButton);
  layout->addWidget(typeGroup);

  auto* verGroup = new QGroupBox(QStringLiteral("Версия ПФ контроллера"), this);
  auto* vl = new QHBoxLayout(verGroup);
  VersionEditHi = new QSpinBox(verGroup);
  VersionEditHi->setObjectName(QStringLiteral("VersionEditHi"));
  VersionEditHi->setRange(1, 2);
  VersionEditLow = new QSpinBox(verGroup);
  VersionEditLow->setObjectName(QStringLiteral("VersionEditLow"));
  VersionEditLow->setRange(0, 99);
  SetVersionButton = new QPushButton(QStringLiteral("Применить версию"), verGroup);
  SetVersionButton->setObjectName(QStringLiteral("SetVersionButton"));
  vl->addWidget(VersionEditHi);
  vl->addWidget(new QLabel(QStringLiteral("."), verGroup));
  vl->addWidget(VersionEditLow);
  vl->addWidget(SetVersionButton);
  vl->addStretch();
  layout->addWidget(verGroup);

  auto* portGroup = new QGroupBox(QStringLiteral("Таблица программных и аппаратных портов"), this);
  auto* pl = new QVBoxLayout(portGroup);
  StringGridPorts = new QTableWidget(2, 2, portGroup);
  StringGridPorts->setObjectName(QStringLiteral("StringGridPorts"));
  StringGridPorts->setHorizontalHeaderLabels({QStringLiteral(" Программный порт"), QStringLiteral(" Аппаратный порт")});
  StringGridPorts->setToolTip(QStringLiteral("Двойной щелчок - переход к настройке выбранного порта"));
  StringGridPorts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridPorts->verticalHeader()->hide();
  StringGridPorts->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  pl->addWidget(StringGridPorts);
  layout->addWidget(portGroup, 1);

  // Connected only after the box is filled: the first addItem moves the current index from -1 to
  // 0, which would otherwise call typeBoxChange.
  connect(TypeBox, &QComboBox::currentIndexChanged, this, &TControllerFrame::typeBoxChange);
  connect(CheckButton, &QPushButton::clicked, this, [this] {
    TController* c = controller();
    if (!c) return;
    // The callback may be empty; the click then just applies the model and redraws the frame.
    if (identify_) identify_();
    // Identification may have changed the identity: the model follows it.
    if ((c = controller())) {
      c->ApplyModel();
      c->ShowFrame();
      if (c->Node) c->Node->setExpanded(true);
    }
  });
  connect(SetVersionButton, &QPushButton::clicked, this, &TControllerFrame::setVersionClick);
  connect(StringGridPorts, &QTableWidget::cellDoubleClicked, this, &TControllerFrame::portCellDoubleClicked);
}

// Gives null when nothing is being edited or the item is not a TController, so each handler tests
// the result before using it.
TController* TControllerFrame::controller() const { return dynamic_cast<TController*>(item()); }

void TControllerFrame::showFrom(TItem& item) {
  auto* c = dynamic_cast<TController*>(&item);
  if (!c) return;
  showing_ = true;
  // A type missing from the model table gives index -1 and an empty box; typeBoxChange ignores
  // negative indexes.
  TypeBox->setCurrentIndex(TypeBox->findData(int(c->ControllerType)));
  const auto rows = c->FillPortTable();
  StringGridPorts->clearContents();
  // The table keeps at least two rows. With one port the second row has no cell items, which
  // portCellDoubleClicked has to allow for.
  StringGridPorts->setRowCount(std::max<int>(2, int(rows.size())));
  for (int r = 0; r < int(rows.size()); ++r) {
    auto* port = new QTableWidgetItem(rows[size_t(r)].portText);
    // A row without a port stores a null node, so a double click on it selects nothing.
    port->setData(ObjectRole, QVariant::fromValue(rows[size_t(r)].port ? rows[size_t(r)].port->Node : nullptr));
    StringGridPorts->setItem(r, 0, port);
    auto* board = new QTableWidgetItem(rows[size_t(r)].boardText);
    board->setData(ObjectRole, QVariant::fromValue(rows[size_t(r)].board ? rows[size_t(r)].board->Node : nullptr));
    StringGridPorts->setItem(r, 1, board);
  }
  VersionEditHi->setValue(c->ctx().Ident.Major);
  VersionEditLow->setValue(c->ctx().Ident.Minor);
  showing_ = false;
}

void TControllerFrame::typeBoxChange(int index) {
  TController* c = controller();
  if (showing_ || !c || index < 0) return;
  const auto type = uint8_t(TypeBox->itemData(index).toInt());
  if (type == c->ControllerType) return;
  if (c->ctx().boxes.AskYesNo(c->TypeChangeQuestion(type)) != mrOk) {
    // After a refusal the box returns to the type still in force, with showing_ set so that this
    // change is not handled as a new choice.
    showing_ = true;
    TypeBox->setCurrentIndex(TypeBox->findData(int(c->ControllerType)));
    showing_ = false;
    return;
  }
  c->SetControllerType(type);
  c->LoadModelIdentity();
  c->ApplyModel();
  if ((c = controller())) {
    c->ShowFrame();
    if (c->Node) c->Node->setExpanded(true);
  }
}

void TControllerFrame::setVersionClick() {
  TController* c = controller();
  if (!c) return;
  c->ApplyVersion(VersionEditHi->value(), VersionEditLow->value());
  if ((c = controller())) {
    // Reads the version back from the model, so the boxes show what is in force after ApplyVersion
    // and not merely what was typed.
    VersionEditHi->setValue(c->ctx().Ident.Major);
    VersionEditLow->setValue(c->ctx().Ident.Minor);
  }
}

void TControllerFrame::portCellDoubleClicked(int row, int column) {
  TController* c = controller();
  QTableWidgetItem* cell = StringGridPorts->item(row, column);
  if (!c || !cell) return;
  if (auto* node = cell->data(ObjectRole).value<TreeNode*>()) c->ctx().tree.PostSelectNode(node);
}
