#pragma once
// The signal dialogs of the older list frames (firmware 1.x): the ТС type
// dialog and the older ТИ dialog with alarm thresholds and a sporadic
// threshold. Like the current ones, each lives for the whole run, so the
// calculator boxes and the template stay as the user left them.

#include "model/ui/signal_editors.h"

#include <QDialog>
#include <optional>

class IniFile;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TParam;
struct ModelContext;

class TEditorTS : public QDialog {
  Q_OBJECT
public:
  enum Result { NotShown = 0, Accepted = 1, Cancelled = 2 };
  static constexpr int HelpContext = 43;

  explicit TEditorTS(ModelContext& ctx, QWidget* parent = nullptr);
  int helpContext() const { return HelpContext; }
  void reject() override { done(Cancelled); }

  // Single or two-position ТС; shows nothing (NotShown) unless the model
  // allows two-position ТС. Accepted stores the choice into Position.
  int ExecuteEditorTS(TParam& signal);

  QWidget* RadioGroup1 = nullptr;
  QRadioButton* SingleButton = nullptr;  // "Однопозиционный"
  QRadioButton* PairButton = nullptr;    // "Двухпозиционный"
  QPushButton* BitBtn2 = nullptr;        // "Принять"
  QPushButton* BitBtn1 = nullptr;        // "Отмена"

private:
  ModelContext& ctx_;
};

// What the older ТИ dialog's template holds; one per run.
struct TiOldTemplate {
  float Gain = 0;
  float Offset = 0;
  float AlarmHigh = 0;
  float AlarmLow = 0;
  uint8_t SporadicPercent = 0;
};

class TEditorTIold : public QDialog {
  Q_OBJECT
public:
  enum Result { Accepted = 1, Cancelled = 2 };
  static constexpr int HelpContext = 35;

  // `settings` holds the "EditorTI" presets (may be null: no presets).
  TEditorTIold(ModelContext& ctx, IniFile* settings, QWidget* parent = nullptr);
  int helpContext() const { return HelpContext; }
  void reject() override { done(Cancelled); }

  // Shows the dialog for a ТИ signal; the signal changes only on Accepted,
  // and then in all five values.
  int ExecuteEditorTIold(TParam& signal);

  QLineEdit* GainEdit = nullptr;         // "Вес кванта"
  QLineEdit* OffsetEdit = nullptr;       // "Смещение"
  QLineEdit* BottomLevelEdit = nullptr;  // "Нижний аварийный порог"
  QLineEdit* TopLevelEdit = nullptr;     // "Верхний аварийный порог"
  QSpinBox* RaiseLevelEdit = nullptr;    // "Спорадический порог, %"
  QLineEdit* NoiseLevelEdit = nullptr;   // hidden, not used
  QComboBox* MinEdit = nullptr;
  QComboBox* MaxEdit = nullptr;
  QComboBox* LowEdit = nullptr;
  QComboBox* HiEdit = nullptr;
  QPushButton* SetupButton = nullptr;
  QPushButton* SetTemplateButton = nullptr;
  QPushButton* GetTemplateButton = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Принять"
  QPushButton* BitBtn1 = nullptr;  // "Отмена"

  // The key filter of the number boxes: whether a typed character may go
  // into a box that holds `text`, of which `selected` is about to be replaced.
  static bool GainEditKeyPress(QChar key, const QString& text, const QString& selected);

  void SetupButtonClick();
  void SetTemplateButtonClick();
  void GetTemplateButtonClick();
  bool TemplateStored() const { return template_.has_value(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Values {
    float gain, offset, high, low;
    uint8_t sporadic;
  };
  // The five values, or a message with the focus on the first bad edit.
  std::optional<Values> readValues();
  void acceptClick();
  // Every control the key filter and the empty-to-"0" rule apply to.
  std::vector<QWidget*> numberControls() const;

  ModelContext& ctx_;
  IniFile* settings_;
  TiCalculatorBoxes calc_;
  std::optional<TiOldTemplate> template_;
  bool presetsRead_ = false;
};
