// The compiled-in pictures: each raw RGBA square matches the PNG it was made
// from, and the program finds every picture it names.
#include "model/ui/icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

TEST(CompiledIcons, EveryRawPictureMatchesItsPng) {
  int seen = 0;
  // Pictures from both folders are looked up under the one prefix :/icons, so a base name must not
  // occur in both.
  for (const char* folder : {"src/shell/ui/icons", "src/model/ui/icons"}) {
    const QDir dir(QStringLiteral(VELTO_SOURCE_DIR "/") + QLatin1String(folder));
    for (const QString& png : dir.entryList({QStringLiteral("*.png")})) {
      const QString base = png.chopped(4);
      QImage expected(dir.filePath(png));
      ASSERT_FALSE(expected.isNull()) << png.toStdString();
      // This format has four bytes per pixel and so no padding at the row ends: a 32 by 32 picture
      // is exactly 4096 bytes.
      expected = expected.convertToFormat(QImage::Format_RGBA8888);
      QFile raw(QStringLiteral(":/icons/%1.rgba").arg(base));
      ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << base.toStdString() << " is not compiled in";
      const QByteArray bytes = raw.readAll();
      // Equal sizes are required before the compare, which would otherwise read past the shorter
      // buffer.
      ASSERT_EQ(bytes.size(), expected.sizeInBytes()) << base.toStdString();
      EXPECT_EQ(std::memcmp(bytes.constData(), expected.constBits(), size_t(bytes.size())), 0) << base.toStdString();
      ++seen;
    }
  }
  // A wrong path would leave the loops empty and passing; the count catches that and has to change
  // when a picture is added or removed.
  EXPECT_EQ(seen, 26);
}

TEST(CompiledIcons, NamedPicturesAreFoundWithTheirDenseTwin) {
  const QIcon open = CompiledIcon(QStringLiteral("open"));
  ASSERT_FALSE(open.isNull());
  EXPECT_EQ(open.availableSizes(), (QList<QSize>{QSize(32, 32)}));
  const QIcon up = CompiledIcon(QStringLiteral("name_up"));
  EXPECT_EQ(up.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
  // An unknown name gives a null icon.
  EXPECT_TRUE(CompiledIcon(QStringLiteral("no_such_picture")).isNull());
}
