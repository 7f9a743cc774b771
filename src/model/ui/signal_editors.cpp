/*
 * Runs two modal dialogs that edit one signal each: multiplier, offset and group of a ТИ, and the
 * two blocking ТС of a ТУ. The widgets are built once in the constructors, and each Execute call
 * refills them from the signal, waits in exec() and writes back only after acceptance. The
 * calculator and the template buttons work on the edit fields, not on the signal, so their results
 * reach it through the accept button as well. The calculator, button and foot helpers keep no link
 * to a particular dialog class.
 */
#include "model/ui/signal_editors.h"

#include "model/context.h"
#include "model/item.h"
#include "model/param.h"
#include "model/storage.h"
#include "model/strutil.h"
#include "model/ti_calc.h"
#include "model/tigroups.h"
#include "platform/codec.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Group names can be typed freely, so they pass through here before being stored in a signal or in
// the template.
QString cut64(const QString& s) { return cp1251::storable(s, TItem::MaxName); }

QComboBox* presetBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  // Text typed and confirmed with Enter stays in the edit field and is not added to the list of
  // presets.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setEditText(QStringLiteral("0"));
  return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  return DialogButton(parent, name, caption);
}

}  // namespace

// Words are counted from 1, so "0;100" adds the entries 0 and 100. Entries are appended without
// clearing the box, so filling it twice would double them.
void FillPresetCombo(QComboBox* box, const QString& text) {
  const QString delims = QStringLiteral(";");
  const int n = WordCount(text, delims);
  for (int i = 1; i <= n; ++i) box->addItem(ExtractWord(i, text, delims));
}

QPushButton* DialogButton(QWidget* parent, const char* objectName, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(objectName));
  // Qt makes push buttons in a dialog auto-default, which lets a focused one take Enter. Switching
  // that off leaves Enter to the accept button, for which AddDialogFoot turns it on again.
  b->setAutoDefault(false);
  return b;
}

// Only builds and places the buttons; the caller connects them, because the dialogs end with
// different result codes. The stretch keeps the optional lead widget at the left and the other two
// at the right.
void AddDialogFoot(QDialog* dialog, QBoxLayout* layout, QPushButton*& accept, QPushButton*& cancel, QWidget* lead) {
  auto* bottom = new QHBoxLayout;
  accept = DialogButton(dialog, "BitBtn2", "Принять");
  accept->setDefault(true);
  accept->setAutoDefault(true);
  cancel = DialogButton(dialog, "BitBtn1", "Отмена");
  if (lead) bottom->addWidget(lead);
  bottom->addStretch();
  bottom->addWidget(accept);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
}

// --- the calculator -----------------------------------------------------------

TiCalculatorBoxes TiCalculatorBoxes::Make(QDialog* dialog, QBoxLayout* layout, const QString& caption) {
  // The widgets belong to their Qt parents and the struct holds plain pointers, so it can be
  // returned and copied freely as long as the dialog lives.
  TiCalculatorBoxes c;
  c.Box = new QGroupBox(caption, dialog);
  auto* cl = new QGridLayout(c.Box);
  c.MinEdit = presetBox(c.Box, "MinEdit");
  c.MaxEdit = presetBox(c.Box, "MaxEdit");
  c.LowEdit = presetBox(c.Box, "LowEdit");
  c.HiEdit = presetBox(c.Box, "HiEdit");
  cl->addWidget(new QLabel(QStringLiteral("Минимум квантов"), c.Box), 0, 0);
  cl->addWidget(c.MinEdit, 0, 1);
  cl->addWidget(new QLabel(QStringLiteral("Максимум квантов"), c.Box), 1, 0);
  cl->addWidget(c.MaxEdit, 1, 1);
  cl->addWidget(new QLabel(QStringLiteral("Нижний предел"), c.Box), 0, 2);
  cl->addWidget(c.LowEdit, 0, 3);
  cl->addWidget(new QLabel(QStringLiteral("Верхний предел"), c.Box), 1, 2);
  cl->addWidget(c.HiEdit, 1, 3);
  c.SetupButton = button(c.Box, "SetupButton", "Установить");
  cl->addWidget(c.SetupButton, 2, 3);
  layout->addWidget(c.Box);

  auto* tpl = new QHBoxLayout;
  c.SetTemplateButton = button(dialog, "SetTemplateButton", "Сохранить ТИ в шаблон");
  c.GetTemplateButton = button(dialog, "GetTemplateButton", "Заполнить ТИ из шаблона");
  // Starts disabled because nothing here knows whether a template exists; the dialog enables it.
  c.GetTemplateButton->setEnabled(false);
  tpl->addWidget(c.SetTemplateButton);
  tpl->addWidget(c.GetTemplateButton);
  layout->addLayout(tpl);
  return c;
}

void TiCalculatorBoxes::ReadPresets(IniFile* settings) const {
  if (!settings) return;
  const QString section = QStringLiteral("EditorTI");
  const std::pair<const char*, QComboBox*> keys[] = {
      {"Минимум квантов", MinEdit}, {"Максимум квантов", MaxEdit}, {"Нижний предел", LowEdit}, {"Верхний предел", HiEdit}};
  for (const auto& [key, box] : keys) {
    // Adding the first entry to an empty combo box makes that entry current and replaces the edit
    // text, so the text is saved before filling and put back after.
    const QString text = box->currentText();
    FillPresetCombo(box, settings->readString(section, QString::fromUtf8(key)));
    box->setEditText(text);  // the presets only offer values
  }
}

// Shows the error itself and returns nothing on failure, so a caller just has to skip its
// assignment. The results are texts, ready for the edit fields.
std::optional<std::pair<QString, QString>> TiCalculatorBoxes::Calculate(Boxes& boxes) const {
  const TiCalcResult r = TiCalculate(MinEdit->currentText(), MaxEdit->currentText(), LowEdit->currentText(),
                                     HiEdit->currentText());
  switch (r.status) {
    case TiCalcResult::SameRange:
      boxes.ShowError(QStringLiteral("Ошибка. Минимум и максимум квантов должны быть разными."));
      return std::nullopt;
    case TiCalcResult::NotANumber: {
      boxes.ShowError(QStringLiteral("Ошибка значения!"));
      // The order must match the arguments of TiCalculate, as badInput is an index into them: 2
      // puts the focus on LowEdit.
      QComboBox* inputs[] = {MinEdit, MaxEdit, LowEdit, HiEdit};
      inputs[r.badInput]->setFocus();
      return std::nullopt;
    }
    case TiCalcResult::Ok: break;
  }
  return std::make_pair(r.gain, r.offset);
}

// --- TEditorTI ------------------------------------------------------------------

TEditorTI::TEditorTI(ModelContext& ctx, IniFile* settings, QWidget* parent)
    : QDialog(parent), ctx_(ctx), settings_(settings) {
  setObjectName(QStringLiteral("EditorTI"));
  setProperty("helpContext", HelpContext);  // read by the main window's F1
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  auto* values = new QFormLayout;
  GainEdit = new QLineEdit(this);
  GainEdit->setObjectName(QStringLiteral("GainEdit"));
  OffsetEdit = new QLineEdit(this);
  OffsetEdit->setObjectName(QStringLiteral("OffsetEdit"));
  GroupEdit = new QComboBox(this);
  GroupEdit->setObjectName(QStringLiteral("GroupEdit"));
  GroupEdit->setEditable(true);
  GroupEdit->setInsertPolicy(QComboBox::NoInsert);
  values->addRow(QStringLiteral("Множитель"), GainEdit);
  values->addRow(QStringLiteral("Смещение"), OffsetEdit);
  values->addRow(QStringLiteral("Группа ТИ"), GroupEdit);
  layout->addLayout(values);

  calc_ = TiCalculatorBoxes::Make(this, layout, QStringLiteral(" Вычислитель множителя и смещения "));
  MinEdit = calc_.MinEdit;
  MaxEdit = calc_.MaxEdit;
  LowEdit = calc_.LowEdit;
  HiEdit = calc_.HiEdit;
  SetupButton = calc_.SetupButton;
  SetTemplateButton = calc_.SetTemplateButton;
  GetTemplateButton = calc_.GetTemplateButton;
  GetTemplateButton->setEnabled(ctx_.Storage && ctx_.Storage->TiTemplateStored);

  GoGroupButton = button(this, "GoGroupButton", "Перейти в настройку групп");
  AddDialogFoot(this, layout, BitBtn2, BitBtn1, GoGroupButton);

  // These two fields are checked when left, through eventFilter; the group accepts free text and
  // the calculator's inputs are checked in Calculate.
  GainEdit->installEventFilter(this);
  OffsetEdit->installEventFilter(this);
  connect(SetupButton, &QPushButton::clicked, this, &TEditorTI::SetupButtonClick);
  connect(SetTemplateButton, &QPushButton::clicked, this, &TEditorTI::SetTemplateButtonClick);
  connect(GetTemplateButton, &QPushButton::clicked, this, &TEditorTI::GetTemplateButtonClick);
  connect(BitBtn2, &QPushButton::clicked, this, &TEditorTI::acceptClick);
  // Cancelling and going to the groups end the dialog without checking the numbers, and
  // ExecuteEditorTI then leaves the signal as it was.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(Cancelled); });
  connect(GoGroupButton, &QPushButton::clicked, this, [this] { done(GoToGroups); });
}

void TEditorTI::readPresets() {
  if (presetsRead_) return;
  // The presets are read once, at the first opening, because the dialog is reused and ReadPresets
  // appends.
  presetsRead_ = true;
  calc_.ReadPresets(settings_);
}

// The signal must stay alive until this returns, since it is written after the wait. The result
// code goes back to the caller, which has to act on GoToGroups itself.
int TEditorTI::ExecuteEditorTI(TParam& signal) {
  readPresets();
  GainEdit->setText(FormatGeneral(signal.Gain, 6));
  OffsetEdit->setText(FormatGeneral(signal.Offset, 6));
  GroupEdit->clear();
  // The empty first entry lets the user take the signal out of its group.
  GroupEdit->addItem(QString());
  if (const TiGroupTable* groups = ctx_.TiGroups)
    for (int i = 0; i < groups->Count(); ++i) GroupEdit->addItem(groups->At(i).Name);
  // Set as text instead of by index, so a group name that is not in the table is still shown and
  // kept on accepting.
  GroupEdit->setEditText(signal.TIGroupName);
  // Read again at each opening, because the dialog is kept while the storage's template can change
  // between openings.
  GetTemplateButton->setEnabled(ctx_.Storage && ctx_.Storage->TiTemplateStored);
  setWindowTitle((QStringLiteral("Настройка параметра ТИ  ") + signal.Name).left(88));
  GainEdit->setFocus();

  const int result = exec();
  if (result == Accepted) {
    // Accepting checked both numbers; nothing is assigned unless both convert.
    const std::optional<double> gain = ParseDecimal(GainEdit->text());
    const std::optional<double> offset = ParseDecimal(OffsetEdit->text());
    if (gain && offset) {
      signal.Gain = float(*gain);
      signal.Offset = float(*offset);
      signal.TIGroupName = cut64(GroupEdit->currentText());
    }
  }
  return result;
}

bool TEditorTI::readEdits(float& gain, float& offset) {
  // Both fields are checked before either output is written. The first bad one gets the message
  // and the focus, and the caller's values stay untouched.
  for (QLineEdit* edit : {GainEdit, OffsetEdit})
    if (!ParseDecimal(edit->text())) {
      ctx_.boxes.ShowError(QStringLiteral("Ошибка значения!"));
      edit->setFocus();
      return false;
    }
  gain = float(*ParseDecimal(GainEdit->text()));
  offset = float(*ParseDecimal(OffsetEdit->text()));
  return true;
}

// The converted values serve only as a check here; ExecuteEditorTI reads the fields again once
// exec() has returned. On a bad number the dialog stays open.
void TEditorTI::acceptClick() {
  float gain = 0, offset = 0;
  if (readEdits(gain, offset)) done(Accepted);
}

bool TEditorTI::GainEditExit(QLineEdit* edit) {
  if (ParseDecimal(edit->text())) return true;
  ctx_.boxes.ShowError(QStringLiteral("Ошибка значения!"));
  edit->setFocus();
  return false;
}

bool TEditorTI::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == GainEdit || watched == OffsetEdit)) {
    const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
    // Only a move to another control of the dialog counts; cancelling never checks.
    const bool moved = why == Qt::MouseFocusReason || why == Qt::TabFocusReason || why == Qt::BacktabFocusReason ||
                       why == Qt::OtherFocusReason;
    // Losing focus to another window or a popup has other reasons and is not checked.
    if (moved && QApplication::focusWidget() != BitBtn1 && !checking_) {
      // Checked once the focus change is over, not from inside it.
      QPointer<QLineEdit> edit = static_cast<QLineEdit*>(watched);
      QTimer::singleShot(0, this, [this, edit] {
        // By the time the timer fires the dialog may have been closed, and a message about a field
        // no longer visible would be out of place.
        if (!edit || !isVisible() || checking_) return;
        // Putting the focus back can itself take it from the other field. If both hold bad text,
        // tabbing from the first to the second would otherwise start a second check and send the
        // focus back and forth.
        checking_ = true;
        GainEditExit(edit);
        checking_ = false;
      });
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TEditorTI::SetupButtonClick() {
  // Has to come before the calculation: on a bad input Calculate moves the focus there, and a
  // later call would take it away again. On success Enter then accepts the dialog.
  BitBtn2->setFocus();
  if (const auto r = calc_.Calculate(ctx_.boxes)) {
    GainEdit->setText(r->first);
    OffsetEdit->setText(r->second);
  }
}

void TEditorTI::SetTemplateButtonClick() {
  float gain = 0, offset = 0;
  if (!readEdits(gain, offset)) return;
  GetTemplateButton->setEnabled(true);
  if (TStorage* s = ctx_.Storage.get()) {
    // The template takes what the fields show, not what the signal holds, and is stored at once,
    // so cancelling the dialog afterwards does not undo it.
    s->Template = TiTemplate{gain, offset, cut64(GroupEdit->currentText())};
    s->TiTemplateStored = true;
    s->SyncToCurrentItem();
  }
}

// Fills just the fields; the signal changes when the dialog is accepted.
void TEditorTI::GetTemplateButtonClick() {
  const TStorage* s = ctx_.Storage.get();
  if (!s || !s->TiTemplateStored) return;
  GainEdit->setText(FormatGeneral(s->Template.Gain, 6));
  OffsetEdit->setText(FormatGeneral(s->Template.Offset, 6));
  GroupEdit->setEditText(s->Template.Group);
}

// --- TEditorTU ------------------------------------------------------------------

TEditorTU::TEditorTU(ModelContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("EditorTU"));
  setProperty("helpContext", HelpContext);  // read by the main window's F1
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // Builds one line and hands its widgets back through the reference parameters. The tag must
  // equal the number in the combo box's object name, because DeleteButton1Click finds the box by
  // it.
  auto row = [&](const char* caption, const char* comboName, const char* buttonName, int tag, QComboBox*& combo,
                 QPushButton*& clear) {
    layout->addWidget(new QLabel(QString::fromUtf8(caption), this));
    auto* h = new QHBoxLayout;
    combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(comboName));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(320);
    clear = button(this, buttonName, "X");
    clear->setToolTip(QStringLiteral("Очистить"));
    clear->setProperty("tag", tag);
    h->addWidget(combo, 1);
    h->addWidget(clear);
    layout->addLayout(h);
    QPushButton* b = clear;
    connect(clear, &QPushButton::clicked, this, [this, b] { DeleteButton1Click(b); });
  };
  row("ТС блокирующий / разрешающий выдачу ТУ Включить", "ComboBox1", "DeleteButton1", 1, ComboBox1, DeleteButton1);
  row("ТС блокирующий / разрешающий выдачу ТУ Отключить", "ComboBox2", "DeleteButton2", 2, ComboBox2, DeleteButton2);
  Label2 = new QLabel(QStringLiteral("Значение ТС = 0 блокирует выдачу команды ТУ,"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label3 = new QLabel(QStringLiteral("значение ТС = 1 разрешает выдачу команды ТУ."), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  layout->addWidget(Label2);
  layout->addWidget(Label3);
  AddDialogFoot(this, layout, BitBtn2, BitBtn1);
  // Code 1 is the one ExecuteEditorTU acts on. Closing with Escape gives Qt's own code 0, which
  // like 2 leaves the signal unchanged.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(1); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(2); });
}

void TEditorTU::DeleteButton1Click(QPushButton* b) {
  const int tag = b ? b->property("tag").toInt() : 0;
  // Tag 2 leads to ComboBox2, and index 0 is the empty entry added first. A null button gives tag
  // 0, for which no box exists, so nothing happens.
  if (auto* box = findChild<QComboBox*>(QStringLiteral("ComboBox%1").arg(tag))) box->setCurrentIndex(0);
}

int TEditorTU::ExecuteEditorTU(TParam& signal) {
  QStringList names;
  // The names are collected anew at each opening; without a storage the boxes offer just the empty
  // entry.
  if (ctx_.Storage) ctx_.Storage->GetNames(pkTS, names);
  for (QComboBox* box : {ComboBox1, ComboBox2}) {
    box->clear();
    box->addItem(QString());
    box->addItems(names);
    box->setCurrentIndex(0);
  }
  ComboBox1->setEditText(signal.BlockOn ? signal.BlockOn->Name : QString());
  ComboBox2->setEditText(signal.BlockOff ? signal.BlockOff->Name : QString());
  setWindowTitle((QStringLiteral("Выбор сигналов блокировки выдачи ТУ ") + signal.Name).left(100));

  const int result = exec();
  if (result == 1) {
    TParam* on = signal.BlockOn;
    TParam* off = signal.BlockOff;
    // The fields are emptied before the old references are given back, so the signal does not
    // point at a released one meanwhile. Without a storage both blocks stay empty.
    signal.BlockOn = signal.BlockOff = nullptr;
    TParam::Release(on);
    TParam::Release(off);
    if (TStorage* s = ctx_.Storage.get()) {
      // The reference acquired here belongs to the signal from now on; the next accepted edit
      // releases it above.
      signal.BlockOn = s->AcquireByName(pkTS, ComboBox1->currentText());
      signal.BlockOff = s->AcquireByName(pkTS, ComboBox2->currentText());
    }
  }
  return result;
}
