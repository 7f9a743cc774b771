#pragma once
// Context help. The help file is a compiled HTML help file ("Velto.chm");
// on Windows it would open as "hh.exe -mapid <context> <file>". Here a CHM
// viewer found on the machine takes its place: xchm, which opens the topic
// of a context number, or kchmviewer, which opens the file. The viewer is
// started directly with an argument list (never through a shell), and the one
// this object started is closed before the next one starts.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QProcess;

class HelpViewer {
public:
  // A viewer program; in its arguments "{context}" and "{file}" are replaced.
  struct Viewer {
    QString program;
    QStringList arguments;
  };

  HelpViewer();
  ~HelpViewer();
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;

  // The command line the Windows help viewer would be given.
  static QString CommandText(int context, const QString& helpFile);
  // The first known viewer on PATH, if any.
  static std::optional<Viewer> FindViewer();

  // Puts a viewer in place of the one searched on PATH (tests; none: no viewer).
  void setViewer(std::optional<Viewer> viewer);

  // Closes the viewer started before, then opens helpFile at the context.
  // On failure returns false with a Russian text for the user.
  bool Show(int context, const QString& helpFile, QString* errorText = nullptr);
  // Closes the viewer this object started, if it still runs.
  void Close();

  // The last command line, as the Windows viewer would have been given it.
  const QString& HelpCommandLine() const { return commandLine_; }
  // The program and arguments of the viewer last started.
  const QString& StartedProgram() const { return startedProgram_; }
  const QStringList& StartedArguments() const { return startedArguments_; }
  // The viewer process last started (nullptr before the first).
  QProcess* Process() const { return process_.get(); }

private:
  bool injected_ = false;
  std::optional<Viewer> viewer_;
  std::unique_ptr<QProcess> process_;
  QString commandLine_;
  QString startedProgram_;
  QStringList startedArguments_;
};
