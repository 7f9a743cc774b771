/*
 * Builds an icon from raw RGBA resources compiled into the program, leaving out a size that is
 * absent or not square.
 */
#include "model/ui/icons.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <cmath>

namespace {

QPixmap rawSquare(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray raw = f.readAll();
  const int side = int(std::lround(std::sqrt(double(raw.size()) / 4)));
  // The side comes from the length: 4096 bytes are 1024 pixels, so 32. Multiplying back refuses an
  // empty file and a length that is no exact square.
  if (side <= 0 || qsizetype(side) * side * 4 != raw.size()) return {};
  const QImage image(reinterpret_cast<const uchar*>(raw.constData()), side, side, side * 4, QImage::Format_RGBA8888);
  // image only borrows the bytes of raw, which die with this function.
  return QPixmap::fromImage(image.copy());
}

}  // namespace

QIcon CompiledIcon(const QString& name) {
  QIcon icon;
  for (const QString& suffix : {QString(), QStringLiteral("@2x")}) {
    const QPixmap p = rawSquare(QStringLiteral(":/icons/%1%2.rgba").arg(name, suffix));
    if (!p.isNull()) icon.addPixmap(p);
  }
  return icon;
}
