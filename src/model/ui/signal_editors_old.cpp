/*
 * Runs two modal dialogs that edit a signal in place: a choice between two position types, and a
 * numeric form with a calculator and a template. An Execute call loads the controls from the
 * signal, blocks in exec() and writes back only on Accepted. In the numeric form an event filter
 * screens typed characters and fills emptied boxes, and readValues turns the texts into numbers
 * for both Accept and the template. The calculator and the template only fill edits, so their
 * results reach the signal through Accept as well.
 */
#include "model/ui/signal_editors_old.h"

#include "model/context.h"
#include "model/param.h"
#include "model/storage.h"
#include "model/ti_calc.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLineEdit* numberEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

bool isSeparator(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('.'); }

qsizetype countOf(const QString& s, bool (*match)(QChar)) { return std::count_if(s.begin(), s.end(), match); }

QLineEdit* editOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->lineEdit();
  return nullptr;
}

}  // namespace

// --- TEditorTS ------------------------------------------------------------------

TEditorTS::TEditorTS(ModelContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("EditorTS"));
  setProperty("helpContext", HelpContext);  // read by the main window's F1
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Тип ТС "), this);
  group->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1 = group;
  auto* gl = new QVBoxLayout(group);
  SingleButton = new QRadioButton(QStringLiteral("Однопозиционный"), group);
  SingleButton->setObjectName(QStringLiteral("SingleButton"));
  PairButton = new QRadioButton(QStringLiteral("Двухпозиционный"), group);
  PairButton->setObjectName(QStringLiteral("PairButton"));
  gl->addWidget(SingleButton);
  gl->addWidget(PairButton);
  layout->addWidget(group);
  AddDialogFoot(this, layout, BitBtn2, BitBtn1);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(Accepted); });
  // Cancelled is 2, not Qt's Rejected, which is 0 and would read as NotShown to a caller of
  // ExecuteEditorTS.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(Cancelled); });
}

int TEditorTS::ExecuteEditorTS(TParam& signal) {
  if (!ctx_.TwoPosTSAllowed) return NotShown;
  // The C of "ТC" is a Latin letter, as the controller's documentation writes it.
  setWindowTitle((QStringLiteral("Настройка параметра ТC  ") + signal.Name).left(88));
  (signal.Position == 1 ? PairButton : SingleButton)->setChecked(true);
  const int result = exec();
  // Only 0 or 1 is stored. A signal that came in with Position 3 was shown as single, so accepting
  // it unchanged stores 0.
  if (result == Accepted) signal.Position = PairButton->isChecked() ? 1 : 0;
  return result;
}

// --- TEditorTIold ---------------------------------------------------------------

TEditorTIold::TEditorTIold(ModelContext& ctx, IniFile* settings, QWidget* parent)
    : QDialog(parent), ctx_(ctx), settings_(settings) {
  setObjectName(QStringLiteral("EditorTIold"));
  setProperty("helpContext", HelpContext);  // read by the main window's F1
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  auto* values = new QFormLayout;
  GainEdit = numberEdit(this, "GainEdit");
  OffsetEdit = numberEdit(this, "OffsetEdit");
  BottomLevelEdit = numberEdit(this, "BottomLevelEdit");
  TopLevelEdit = numberEdit(this, "TopLevelEdit");
  RaiseLevelEdit = new QSpinBox(this);
  RaiseLevelEdit->setObjectName(QStringLiteral("RaiseLevelEdit"));
  // The limits keep the value within the uint8_t that readValues casts it to. setValue clamps to
  // them too, so a signal holding 120 is shown, and accepted, as 99.
  RaiseLevelEdit->setRange(0, 99);
  NoiseLevelEdit = numberEdit(this, "NoiseLevelEdit");
  values->addRow(QStringLiteral("Вес кванта"), GainEdit);
  values->addRow(QStringLiteral("Смещение"), OffsetEdit);
  values->addRow(QStringLiteral("Нижний аварийный порог"), BottomLevelEdit);
  values->addRow(QStringLiteral("Верхний аварийный порог"), TopLevelEdit);
  values->addRow(QStringLiteral("Спорадический порог, %"), RaiseLevelEdit);
  values->addRow(QStringLiteral("Уровень отсечки шума"), NoiseLevelEdit);
  values->setRowVisible(NoiseLevelEdit, false);
  layout->addLayout(values);

  calc_ = TiCalculatorBoxes::Make(this, layout, QStringLiteral(" Вычислитель веса кванта и смещения "));
  MinEdit = calc_.MinEdit;
  MaxEdit = calc_.MaxEdit;
  LowEdit = calc_.LowEdit;
  HiEdit = calc_.HiEdit;
  SetupButton = calc_.SetupButton;
  SetTemplateButton = calc_.SetTemplateButton;
  GetTemplateButton = calc_.GetTemplateButton;
  AddDialogFoot(this, layout, BitBtn2, BitBtn1);

  // An editable combo box is two widgets, the box and its inner line edit, so both are watched.
  // The test e != w keeps a plain QLineEdit, which editOf returns as itself, from being installed
  // twice.
  for (QWidget* w : numberControls()) {
    if (QLineEdit* e = editOf(w); e && e != w) e->installEventFilter(this);
    w->installEventFilter(this);
  }
  connect(SetupButton, &QPushButton::clicked, this, &TEditorTIold::SetupButtonClick);
  connect(SetTemplateButton, &QPushButton::clicked, this, &TEditorTIold::SetTemplateButtonClick);
  connect(GetTemplateButton, &QPushButton::clicked, this, &TEditorTIold::GetTemplateButtonClick);
  connect(BitBtn2, &QPushButton::clicked, this, &TEditorTIold::acceptClick);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(Cancelled); });
}

std::vector<QWidget*> TEditorTIold::numberControls() const {
  return {GainEdit, OffsetEdit, BottomLevelEdit, TopLevelEdit, NoiseLevelEdit,
          MinEdit,  MaxEdit,    LowEdit,         HiEdit,       RaiseLevelEdit};
}

// Compares the count in the box with the count in the selection, so a separator or minus is
// allowed only when no other one would remain. With "1.5" in the box and nothing selected a comma
// is refused (1 against 0); with ".5" selected it is allowed (1 against 1). The place is not
// checked, so "5-" can be typed and is left for ParseDecimal to judge.
bool TEditorTIold::GainEditKeyPress(QChar key, const QString& text, const QString& selected) {
  if (key >= QLatin1Char('0') && key <= QLatin1Char('9')) return true;
  // One separator and one minus sign; what the key replaces no longer counts.
  if (isSeparator(key)) return countOf(text, isSeparator) == countOf(selected, isSeparator);
  auto isMinus = [](QChar c) { return c == QLatin1Char('-'); };
  if (isMinus(key)) return countOf(text, isMinus) == countOf(selected, isMinus);
  return false;
}

// Returning true swallows the key before the edit sees it. Text pasted with Ctrl+V is not screened
// here, so readValues still has to check the boxes it reads. The spin box is left out of the key
// test because it validates its own input.
bool TEditorTIold::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::KeyPress && w != RaiseLevelEdit) {
    const auto* k = static_cast<QKeyEvent*>(event);
    QLineEdit* edit = editOf(w);
    const QString typed = k->text();
    // Shortcuts and keys without a character (arrows, Delete, Enter, Esc) are not filtered.
    const bool character = !typed.isEmpty() && typed.at(0) >= QLatin1Char(' ') &&
                           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (edit && character && !GainEditKeyPress(typed.at(0), edit->text(), edit->selectedText())) return true;
  } else if (event->type() == QEvent::FocusOut) {
    // Leaving an empty box leaves a 0 in it.
    if (w == RaiseLevelEdit) {
      if (RaiseLevelEdit->cleanText().isEmpty()) RaiseLevelEdit->setValue(0);
    } else if (QLineEdit* edit = editOf(w); edit && edit->text().isEmpty()) {
      edit->setText(QStringLiteral("0"));
    }
  }
  return QDialog::eventFilter(watched, event);
}

int TEditorTIold::ExecuteEditorTIold(TParam& signal) {
  // Done at the first opening only, since filling the calculator lists again could drop what the
  // user left in those boxes.
  if (!presetsRead_) {
    presetsRead_ = true;
    calc_.ReadPresets(settings_);
  }
  GainEdit->setText(FormatGeneral(signal.Gain, 6));
  OffsetEdit->setText(FormatGeneral(signal.Offset, 6));
  TopLevelEdit->setText(FormatGeneral(signal.AlarmHigh, 6));
  BottomLevelEdit->setText(FormatGeneral(signal.AlarmLow, 6));
  RaiseLevelEdit->setValue(signal.SporadicPercent);
  GetTemplateButton->setEnabled(TemplateStored());
  setWindowTitle((QStringLiteral("Настройка параметра ТИ  ") + signal.Name).left(88));
  GainEdit->setFocus();

  const int result = exec();
  if (result == Accepted) {
    // Accepting checked every value; nothing is assigned unless all convert.
    if (const std::optional<Values> v = readValues()) {
      signal.Gain = v->gain;
      signal.Offset = v->offset;
      signal.AlarmHigh = v->high;
      signal.AlarmLow = v->low;
      signal.SporadicPercent = v->sporadic;
    }
  }
  return result;
}

// Stops at the first text that ParseDecimal rejects, so a call shows at most one message. The
// order of `edits` is also the order of the float fields in Values: gain, offset, high, low.
// Changing one without the other would swap values silently, because all four have the same type.
// The calculator boxes and the hidden noise edit are not read.
std::optional<TEditorTIold::Values> TEditorTIold::readValues() {
  QLineEdit* edits[] = {GainEdit, OffsetEdit, TopLevelEdit, BottomLevelEdit};
  double v[4] = {};
  for (int i = 0; i < 4; ++i) {
    // An empty edit counts as the 0 that leaving it would have put there.
    const QString text = edits[i]->text().isEmpty() ? QStringLiteral("0") : edits[i]->text();
    const std::optional<double> n = ParseDecimal(text);
    if (!n) {
      ctx_.boxes.ShowError(QStringLiteral("Ошибка значения!"));
      edits[i]->setFocus();
      return std::nullopt;
    }
    v[i] = *n;
  }
  const int sporadic = RaiseLevelEdit->cleanText().isEmpty() ? 0 : RaiseLevelEdit->value();
  return Values{float(v[0]), float(v[1]), float(v[2]), float(v[3]), uint8_t(sporadic)};
}

// On a bad value the dialog stays open, with the message already shown. ExecuteEditorTIold reads
// the values again after exec(), because done() passes back only a result code.
void TEditorTIold::acceptClick() {
  if (readValues()) done(Accepted);
}

void TEditorTIold::SetupButtonClick() {
  // The focus moves first because Calculate may put it in a bad box. In the other order the Accept
  // button would take it away again.
  BitBtn2->setFocus();
  if (const auto r = calc_.Calculate(ctx_.boxes)) {
    GainEdit->setText(r->first);
    OffsetEdit->setText(r->second);
  }
}

// The template is taken from the edits as they stand, not from the signal. If a value is bad, the
// earlier template is kept.
void TEditorTIold::SetTemplateButtonClick() {
  const std::optional<Values> v = readValues();
  if (!v) return;
  template_ = TiOldTemplate{v->gain, v->offset, v->high, v->low, v->sporadic};
  GetTemplateButton->setEnabled(true);
  if (TStorage* s = ctx_.Storage.get()) s->SyncToCurrentItem();
}

void TEditorTIold::GetTemplateButtonClick() {
  if (!template_) return;
  GainEdit->setText(FormatGeneral(template_->Gain, 6));
  OffsetEdit->setText(FormatGeneral(template_->Offset, 6));
  TopLevelEdit->setText(FormatGeneral(template_->AlarmHigh, 6));
  BottomLevelEdit->setText(FormatGeneral(template_->AlarmLow, 6));
  RaiseLevelEdit->setValue(template_->SporadicPercent);
}
