/*
 * Builds the login dialog and carries the login settings between its widgets and a login::Entry:
 * fill() puts them in, entry() reads them out. OK and the key file button both send the typed text
 * through checkFields first, and a message from it stops them. showForced_ and showTouched_ record
 * whether the show box was left unchecked by fill() or set by the user, which is what
 * keepShowSetting() answers from.
 */
#include "shell/ui/password_form.h"

#include "shell/app_context.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TPasswordForm::TPasswordForm(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
  setObjectName(QStringLiteral("PasswordForm"));
  setWindowTitle(QStringLiteral("Идентификация пользователя"));
  setProperty("helpContext", HelpContext);
  setModal(true);

  LoginEdit = new QLineEdit(QStringLiteral("admin"), this);
  LoginEdit->setObjectName(QStringLiteral("LoginEdit"));
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // '*'
  ShowBox = new QCheckBox(QStringLiteral("Показать пароль"), this);
  ShowBox->setObjectName(QStringLiteral("ShowBox"));
  SaveBox = new QCheckBox(QStringLiteral("Запомнить пароль"), this);
  SaveBox->setObjectName(QStringLiteral("SaveBox"));
  SaveBox->setChecked(true);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  SavePassButton = new QPushButton(QStringLiteral("Добавить в файл"), this);
  SavePassButton->setObjectName(QStringLiteral("SavePassButton"));
  // Push buttons in a dialog are auto-default, so Enter with the focus here would press this one;
  // switched off, Enter goes to OK.
  SavePassButton->setAutoDefault(false);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(QStringLiteral("Файл ключей (*.ini)"));
  SaveDialog1->setDefaultSuffix(QStringLiteral("ini"));
  // The writer keeps the other users' lines, so choosing an existing file is no overwrite.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  SaveDialog1->setDirectory(app.ExeFolder);

  connect(ShowBox, &QCheckBox::toggled, this, &TPasswordForm::ShowBoxClick);
  // Listens to clicked, not toggled: toggled also fires when fill() calls setChecked, and that
  // must not count as the user's choice.
  connect(ShowBox, &QCheckBox::clicked, this, [this] { showTouched_ = true; });
  connect(BitBtn1, &QPushButton::clicked, this, &TPasswordForm::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &TPasswordForm::reject);
  connect(SavePassButton, &QPushButton::clicked, this, &TPasswordForm::SavePassButtonClick);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Имя пользователя"), LoginEdit);
  form->addRow(QStringLiteral("Пароль"), PasswordEdit);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(ShowBox);
  boxes->addWidget(SaveBox);
  boxes->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SavePassButton);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addLayout(boxes);
  top->addSpacing(8);
  top->addLayout(buttons);
  setMinimumWidth(360);
}

// With Remembered and ShowPassword both set, the box is left unchecked and showForced_ becomes
// true, so the stored setting survives until the user clicks the box. With ShowPassword alone, the
// box is checked and the text is readable at once.
void TPasswordForm::fill(const login::Entry& entry) {
  LoginEdit->setText(entry.Login);
  PasswordEdit->setText(entry.Password);
  showForced_ = entry.Remembered && entry.ShowPassword;
  showTouched_ = false;
  ShowBox->setChecked(entry.ShowPassword && !entry.Remembered);
  SaveBox->setChecked(entry.SavePassword);
  // Called directly because setChecked emits toggled only when the state changes; the echo mode is
  // thus right in either case.
  ShowBoxClick();
}

// ShowPassword here is just the state of the box; keepShowSetting() tells when that state comes
// from the masking in fill().
login::Entry TPasswordForm::entry() const {
  login::Entry e;
  e.Login = LoginEdit->text();
  e.Password = PasswordEdit->text();
  e.ShowPassword = ShowBox->isChecked();
  e.SavePassword = SaveBox->isChecked();
  return e;
}

void TPasswordForm::ShowBoxClick() {
  PasswordEdit->setEchoMode(ShowBox->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// The login is checked before the password, so one message at most comes back and the focus is on
// the field it is about. An empty login has a message of its own for the key file; for OK it is
// left to CheckLogin.
QString TPasswordForm::checkFields(bool forKeyFile) {
  const QString login = LoginEdit->text(), password = PasswordEdit->text();
  QString why = forKeyFile && login.isEmpty() ? QStringLiteral("Не задано имя пользователя.") : login::CheckLogin(login);
  if (!why.isEmpty()) {
    LoginEdit->setFocus();
    return why;
  }
  why = login::CheckPassword(password);
  if (!why.isEmpty()) PasswordEdit->setFocus();
  return why;
}

void TPasswordForm::SavePassButtonClick() {
  if (const QString why = checkFields(true); !why.isEmpty()) {
    app_.model.boxes.ShowError(why);
    return;
  }
  // Cancelling the dialog, or getting no file from it, ends quietly with nothing written.
  if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
  QString why;
  if (!login::AddUserToKeyFile(SaveDialog1->selectedFiles().first(), LoginEdit->text(), PasswordEdit->text(), &why))
    app_.model.boxes.ShowError(why);
}

// Returning without QDialog::accept keeps the dialog open, with the focus already on the field to
// correct.
void TPasswordForm::accept() {
  if (const QString why = checkFields(false); !why.isEmpty()) {
    app_.model.boxes.ShowError(why);
    return;
  }
  QDialog::accept();
}
