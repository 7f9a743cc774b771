#pragma once
// Every file the program writes goes through here: the data lands in a
// temporary file that replaces the old one only when it is complete, so a
// failed or interrupted write never costs the file that was there.

#include <QByteArray>
#include <QString>

namespace safefile {

// On failure returns false and, when asked, a Russian text naming the file and the cause.
bool write(const QString& path, const QByteArray& data, QString* errorText = nullptr);

}  // namespace safefile
