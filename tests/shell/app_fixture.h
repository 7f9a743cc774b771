#pragma once
// A whole application context in a temporary program folder: the shell's
// boards, stand-in ports, and file dialogs that answer from a queue.

#include "shell/app_context.h"
#include "shell/main_commands.h"
#include "shell_fixture.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <utility>

class QueuedDialogs : public IFileDialogs {
public:
  QString run(FileDialogId id, const QString& start) override {
    asked.push_back({id, start});
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<QString> answers;
  std::vector<std::pair<FileDialogId, QString>> asked;
};

// The program folder is made before the context, so "Velto.ini" can be put there first.
struct ProgramFolder {
  ProgramFolder() { folder = dir.path() + QLatin1Char('/'); }
  QString file(const QString& name) const { return folder + name; }
  void put(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  QByteArray read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
  QString folder;
};

inline void InitTestApp(AppContext& app) {
  RegisterShellItems(app.registry);
  RegisterStubPorts(app.registry);
  app.tree.CreateTree();
}
