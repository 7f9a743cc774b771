#pragma once
// The link, login and About dialogs, as the main window calls them.

#include <QString>

class QWidget;
struct AppContext;

// "Параметры связи": edits the link settings; true when closed with OK (the
// caller then writes the settings file and tests the link).
bool ShowLinkDialog(QWidget* parent, AppContext& app);
// "Идентификация пользователя": the login for the controller.
void ShowPasswordDialog(QWidget* parent, AppContext& app);
// The same for a command that needs a login: true when the user logged in,
// false when the dialog was cancelled.
bool Login(QWidget* parent, AppContext& app);
// "О программе" with the given information text.
void ShowAbout(QWidget* parent, const QString& info);
