#pragma once
// "Идентификация пользователя": login and password for the controller, with
// the writer of user key files.

#include "shell/login.h"

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
struct AppContext;

class TPasswordForm : public QDialog {
  Q_OBJECT
public:
  static constexpr int HelpContext = 37;

  TPasswordForm(AppContext& app, QWidget* parent = nullptr);

  // Shows the login settings. A remembered password starts masked whatever
  // "ShowPassword" says: it is shown only once the user asks for it.
  void fill(const login::Entry& entry);
  // What the user accepted.
  login::Entry entry() const;
  // The user has not asked about showing: "ShowPassword" keeps its value.
  bool keepShowSetting() const { return showForced_ && !showTouched_; }

  void ShowBoxClick();
  // "Добавить в файл": sets the user's line in a chosen key file.
  void SavePassButtonClick();

  // OK is refused while the login or the password cannot reach the controller intact.
  void accept() override;

  QLineEdit* LoginEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QCheckBox* ShowBox = nullptr;
  QCheckBox* SaveBox = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* SavePassButton = nullptr;
  QFileDialog* SaveDialog1 = nullptr;

private:
  // The message of the first rule the fields break (and focus on that field); empty when none.
  QString checkFields(bool forKeyFile);

  AppContext& app_;
  bool showForced_ = false;
  bool showTouched_ = false;
};
