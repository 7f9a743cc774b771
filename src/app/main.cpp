// The program: the application, the shared context with a new configuration
// of the default model, the main window, then the message loop.

#include "app/app_items.h"
#include "app/ui/app_frames.h"
#include "model/ui/boxes_dialogs.h"
#include "shell/app_context.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velto"));
  // Qt's own dialogs (files, questions) speak the program's language.
  QTranslator qtText;
  if (qtText.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtText);

  QtBoxDriver startBoxes;
  AppContext app(&startBoxes, QApplication::applicationDirPath() + QLatin1Char('/'));
  InitApp(app);

  TForm1 form(app, AppWindowAssembly());
  // From here on the boxes stand over the main window.
  QtBoxDriver boxes(&form);
  app.model.boxes.setDriver(&boxes);
  form.show();
  const int rc = QApplication::exec();
  app.model.boxes.setDriver(&startBoxes);
  return rc;
}
