#pragma once
// Every file the program writes goes through here: the data lands in a
// temporary file that replaces the old one only when it is complete, so a
// failed or interrupted write never costs the file that was there.
//
// Every file beside the program that it reads goes through here too: only a
// regular file (a symbolic link to one counts), only up to a size its
// reader names. A FIFO, a device or a socket in a file's place is never
// opened for reading, so it can neither stall the program nor feed it
// without end.

#include <QByteArray>
#include <QString>

namespace safefile {

// On failure returns false and, when asked, a Russian text naming the file and the cause.
bool write(const QString& path, const QByteArray& data, QString* errorText = nullptr);

enum class ReadStatus {
  Ok,
  Missing,     // nothing of that name (or a folder on the way is missing)
  NotRegular,  // a folder, FIFO, device or socket
  TooLarge,    // larger than the reader's limit
  Failed,      // no right to read it, or the system failed the read
};

struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  QByteArray data;  // the whole file when Ok, else empty
  // Why it was not read, in Russian and without the file's name ("это канал
  // (FIFO), а не обычный файл"); empty when Ok.
  QString reason;
  bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a regular file of at most maxSize bytes whole.
ReadResult read(const QString& path, qint64 maxSize);

// "Файл \"<path>\" не прочитан: <reason>."
QString notReadText(const QString& path, const QString& reason);

}  // namespace safefile
