#include "link/ipaddr.h"

#include <QStringList>

IPv4 StrToIPAddr(const QString& text) {
  // Only the first three dots split; whatever follows the third is the last part.
  QStringList parts;
  qsizetype from = 0;
  for (int i = 0; i < 3; ++i) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'), from);
    if (dot < 0) return {};
    parts << text.mid(from, dot - from);
    from = dot + 1;
  }
  parts << text.mid(from);
  IPv4 out{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int v = parts[i].trimmed().toInt(&ok, 10);
    if (!ok) return {};
    out[size_t(i)] = uint8_t(v & 0xFF);
  }
  return out;
}

QString IPAddrToStr(const IPv4& ip) {
  return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}
