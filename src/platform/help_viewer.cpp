/*
 * Runs an external CHM viewer as a child process and keeps at most one alive per object. Show
 * closes the previous viewer, picks the injected one or searches PATH, checks that the help file
 * exists, fills in the argument placeholders and waits for the process to start. Each failing step
 * returns false with its own message, and the destructor closes whatever still runs.
 */
#include "platform/help_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int StartWaitMs = 3000;
constexpr int CloseWaitMs = 1000;

}  // namespace

HelpViewer::HelpViewer() = default;

HelpViewer::~HelpViewer() { Close(); }

QString HelpViewer::CommandText(int context, const QString& helpFile) {
  return QStringLiteral("hh.exe -mapid %1 %2").arg(context).arg(helpFile);
}

std::optional<HelpViewer::Viewer> HelpViewer::FindViewer() {
  // xchm opens the topic mapped to the context number; kchmviewer only the file.
  const Viewer known[] = {
      {QStringLiteral("xchm"), {QStringLiteral("--contextid={context}"), QStringLiteral("{file}")}},
      {QStringLiteral("kchmviewer"), {QStringLiteral("{file}")}},
  };
  for (const Viewer& v : known) {
    const QString path = QStandardPaths::findExecutable(v.program);
    if (!path.isEmpty()) return Viewer{path, v.arguments};
  }
  return std::nullopt;
}

void HelpViewer::setViewer(std::optional<Viewer> viewer) {
  // A separate flag, because an injected empty viewer must mean "none" and not fall back to the
  // PATH search.
  injected_ = true;
  viewer_ = std::move(viewer);
}

void HelpViewer::Close() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  // A polite request first, then a forced kill after one second; the caller can be blocked for
  // about two seconds in all.
  process_->terminate();
  if (!process_->waitForFinished(CloseWaitMs)) {
    process_->kill();
    process_->waitForFinished(CloseWaitMs);
  }
}

bool HelpViewer::Show(int context, const QString& helpFile, QString* errorText) {
  const auto fail = [errorText](const QString& text) {
    if (errorText) *errorText = text;
    return false;
  };
  // Runs before the checks, so the earlier viewer is gone even when this call fails.
  Close();
  commandLine_ = CommandText(context, helpFile);

  const std::optional<Viewer> viewer = injected_ ? viewer_ : FindViewer();
  if (!viewer)
    return fail(QStringLiteral("Не найдена программа просмотра справки (файлов *.chm). "
                               "Установите xchm или kchmviewer."));
  if (!QFileInfo(helpFile).isFile())
    return fail(QStringLiteral("Файл справки \"%1\" не найден.").arg(QDir::toNativeSeparators(helpFile)));

  QStringList args;
  for (QString a : viewer->arguments) {
    // The context goes in first, so a file path that happens to contain "{context}" is left as it
    // is. Each argument stays a separate list item, so spaces in the path need no quoting.
    a.replace(QLatin1String("{context}"), QString::number(context));
    a.replace(QLatin1String("{file}"), helpFile);
    args << a;
  }
  process_ = std::make_unique<QProcess>();
  // The viewer's chatter is of no use here and must not pile up in memory.
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->setProgram(viewer->program);
  process_->setArguments(args);
  // Recorded before the start, so both are set even if the program then fails to launch.
  startedProgram_ = viewer->program;
  startedArguments_ = args;
  process_->start();
  if (!process_->waitForStarted(StartWaitMs))
    return fail(QStringLiteral("Программа просмотра справки \"%1\" не запускается: %2")
                    .arg(viewer->program, process_->errorString()));
  return true;
}
