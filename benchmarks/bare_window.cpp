// The yardstick for the program's start: a bare Qt main window of the same
// size and title, started the same way.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Конфигуратор контроллера ВЕЛТО.  IP=127.0.0.1"));
  window.setMinimumSize(800, 596);
  window.move(303, 174);
  window.resize(800, 596);
  window.show();
  return QApplication::exec();
}
