#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velto"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Конфигуратор контроллера ВЕЛТО"));
  window.setMinimumSize(800, 596);
  window.show();
  return app.exec();
}
