/*
 * Writes a byte array through QSaveFile, with open, write and commit as a chain in which the first
 * failure skips the rest, and turns that failure into a Russian sentence.
 */
#include "platform/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace safefile {
namespace {

QString reason(QFileDevice::FileError e) {
  switch (e) {
    case QFileDevice::OpenError:
      return QStringLiteral("файл не удаётся открыть для записи");
    case QFileDevice::PermissionsError:
      return QStringLiteral("нет прав на запись");
    case QFileDevice::ResourceError:
      return QStringLiteral("нет места на диске");
    case QFileDevice::WriteError:
      return QStringLiteral("ошибка при записи на диск");
    case QFileDevice::RenameError:
      return QStringLiteral("не удаётся заменить старый файл");
    default:
      return QStringLiteral("ошибка файловой системы");
  }
}

}  // namespace

bool write(const QString& path, const QByteArray& data, QString* errorText) {
  QSaveFile f(path);
  bool ok = f.open(QIODevice::WriteOnly);
  // A short write counts as a failure, just like -1.
  if (ok) ok = f.write(data) == data.size();
  if (ok) ok = f.commit();
  if (!ok) {
    if (errorText)
      *errorText = QStringLiteral("Файл \"%1\" не записан: %2.").arg(QDir::toNativeSeparators(path), reason(f.error()));
    // Comes after the text is built, because cancelling sets an error of its own that would hide
    // the cause.
    f.cancelWriting();
  }
  return ok;
}

}  // namespace safefile
