#include "shell/ui/dialogs.h"

#include "shell/app_context.h"

#include <QMessageBox>

bool ShowLinkDialog(QWidget*, AppContext&) { return false; }

void ShowPasswordDialog(QWidget*, AppContext&) {}

void ShowAbout(QWidget* parent, const QString& info) {
  QMessageBox::about(parent, QStringLiteral("О программе"), info);
}
