#pragma once
// The ТИ and ТУ signal dialogs. One of each lives for the whole run, so the
// calculator boxes, the template and the presets stay as the user left them.

#include <QDialog>
#include <optional>
#include <utility>

class Boxes;
class IniFile;
class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TParam;
struct ModelContext;

// Fills a drop-down list with the words of `text` between ";" (empty words skipped).
void FillPresetCombo(QComboBox* box, const QString& text);

// A dialog button that Enter does not press unless it is the default one.
QPushButton* DialogButton(QWidget* parent, const char* objectName, const char* caption);

// The foot of the signal dialogs: `lead` (if any) on the left, then
// "Принять" (the default button) and "Отмена" on the right.
void AddDialogFoot(QDialog* dialog, QBoxLayout* layout, QPushButton*& accept, QPushButton*& cancel,
                   QWidget* lead = nullptr);

// What both ТИ dialogs carry below their values: the multiplier and offset
// calculator (four boxes with presets and "Установить" in a group box) and
// the two template buttons.
struct TiCalculatorBoxes {
  QGroupBox* Box = nullptr;
  QComboBox* MinEdit = nullptr;
  QComboBox* MaxEdit = nullptr;
  QComboBox* LowEdit = nullptr;
  QComboBox* HiEdit = nullptr;
  QPushButton* SetupButton = nullptr;
  QPushButton* SetTemplateButton = nullptr;
  QPushButton* GetTemplateButton = nullptr;

  // Adds both to the dialog's layout; "Заполнить ТИ из шаблона" starts disabled.
  static TiCalculatorBoxes Make(QDialog* dialog, QBoxLayout* layout, const QString& caption);
  // The presets of section "EditorTI" (settings may be null); they only offer values.
  void ReadPresets(IniFile* settings) const;
  // The multiplier and offset as the edits show them; on a bad input a
  // message, the focus in the bad box, and nothing.
  std::optional<std::pair<QString, QString>> Calculate(Boxes& boxes) const;
};

class TEditorTI : public QDialog {
  Q_OBJECT
public:
  enum Result { Accepted = 1, Cancelled = 2, GoToGroups = 5 };
  static constexpr int HelpContext = 35;

  // `settings` holds the "EditorTI" presets (may be null: no presets).
  TEditorTI(ModelContext& ctx, IniFile* settings, QWidget* parent = nullptr);

  int helpContext() const { return HelpContext; }
  // Shows the dialog for a ТИ signal; the signal changes only on Accepted.
  int ExecuteEditorTI(TParam& signal);
  // Esc and closing the window cancel (result 2).
  void reject() override { done(Cancelled); }

  QLineEdit* GainEdit = nullptr;
  QLineEdit* OffsetEdit = nullptr;
  QComboBox* GroupEdit = nullptr;
  QComboBox* MinEdit = nullptr;
  QComboBox* MaxEdit = nullptr;
  QComboBox* LowEdit = nullptr;
  QComboBox* HiEdit = nullptr;
  QPushButton* SetupButton = nullptr;
  QPushButton* SetTemplateButton = nullptr;
  QPushButton* GetTemplateButton = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Принять"
  QPushButton* BitBtn1 = nullptr;  // "Отмена"
  QPushButton* GoGroupButton = nullptr;

  void SetupButtonClick();
  void SetTemplateButtonClick();
  void GetTemplateButtonClick();
  // The check on leaving the multiplier or offset edit; false (message shown,
  // focus back in the edit) when it holds no number.
  bool GainEditExit(QLineEdit* edit);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void readPresets();
  void acceptClick();
  // Both edits as numbers, or a message and the focus on the first bad one.
  bool readEdits(float& gain, float& offset);

  ModelContext& ctx_;
  IniFile* settings_;
  TiCalculatorBoxes calc_;
  bool presetsRead_ = false;
  bool checking_ = false;
};

class TEditorTU : public QDialog {
  Q_OBJECT
public:
  static constexpr int HelpContext = 61;

  explicit TEditorTU(ModelContext& ctx, QWidget* parent = nullptr);
  int helpContext() const { return HelpContext; }
  void reject() override { done(2); }

  // Shows the dialog for a ТУ signal; on Accepted its blocking links are
  // re-taken from the storage by name (references moved accordingly).
  int ExecuteEditorTU(TParam& signal);

  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QPushButton* DeleteButton1 = nullptr;
  QPushButton* DeleteButton2 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn1 = nullptr;

  // Both clear buttons: selects the empty entry of "ComboBox<tag>".
  void DeleteButton1Click(QPushButton* button);

private:
  ModelContext& ctx_;
};
