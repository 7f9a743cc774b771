#include "shell/ui/dialogs.h"

#include "shell/app_context.h"
#include "shell/login.h"
#include "shell/ui/about_box.h"
#include "shell/ui/link_dialog.h"
#include "shell/ui/password_form.h"

#include <QCoreApplication>
#include <QLabel>

// Each showing builds its dialog afresh: the fields are refilled from the
// settings every time anyway.

bool ShowLinkDialog(QWidget* parent, AppContext& app) {
  TTuneLinkDlg dlg(parent);
  // Listing the addresses may settle SelfIP first, as starting the sockets does.
  const QList<LocalAddress> local = app.link.ListLocalAddresses();
  dlg.fill(app.link.Settings(), local);
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.store(app.link.Settings());
  return true;
}

bool Login(QWidget* parent, AppContext& app) {
  QString why;
  const login::Entry start = login::ReadLoginSettings(app.settings, login::SecretsOf(app), &why);
  if (!why.isEmpty()) app.model.boxes.ShowError(why);
  TPasswordForm form(app, parent);
  form.fill(start);
  if (form.exec() != QDialog::Accepted) return false;
  login::AcceptLogin(app, form.entry(), form.keepShowSetting());
  return true;
}

void ShowPasswordDialog(QWidget* parent, AppContext& app) { Login(parent, app); }

void ShowAbout(QWidget* parent, const QString& info) {
  TfAbout box(parent);
  box.LabelProgramName->setText(QCoreApplication::applicationName());
  box.LabelInfo->setText(info);
  box.exec();
}
