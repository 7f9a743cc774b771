#include "platform/codec.h"

#include <gtest/gtest.h>

TEST(Codec, CyrillicRoundTripsThroughCodePage1251) {
  const QString text = QStringLiteral("Порт ТС №5 Ёж ё");
  bool ok = false;
  const QByteArray bytes = cp1251::encode(text, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes, QByteArray("\xcf\xee\xf0\xf2 \xd2\xd1 \xb9\x35 \xa8\xe6 \xb8"));
  EXPECT_EQ(cp1251::decode(bytes), text);
}

TEST(Codec, CharacterOutsideTheCodePageIsFlaggedNotSilentlyMapped) {
  bool ok = true;
  const QByteArray bytes = cp1251::encode(QStringLiteral("A\u4e2dB"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(bytes, QByteArray("A?B"));
  EXPECT_FALSE(cp1251::canEncode(QStringLiteral("\u4e2d")));
  EXPECT_TRUE(cp1251::canEncode(QStringLiteral("ВЕЛТО-3307 €")));
}

TEST(Codec, StorableCutsToCharactersAsStored) {
  const QString longName(70, QChar(0x0416));  // Ж
  EXPECT_EQ(cp1251::storable(longName, 64).size(), 64);
  EXPECT_EQ(cp1251::storable(QStringLiteral("x\u4e2dy"), 64), QStringLiteral("x?y"));
}

TEST(Codec, ShortStringHasLengthByteAndZeroedTail) {
  uint8_t buf[65];
  std::memset(buf, 0xAA, sizeof buf);
  cp1251::writeShortString(buf, QStringLiteral("ТС1"));
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[1], 0xD2);
  EXPECT_EQ(buf[2], 0xD1);
  EXPECT_EQ(buf[3], '1');
  for (int i = 4; i < 65; ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_EQ(cp1251::readShortString(buf), QStringLiteral("ТС1"));
}

TEST(Codec, ShortStringWithOversizedLengthByteIsClampedToCapacity) {
  uint8_t buf[17] = {200, 'a', 'b'};
  EXPECT_EQ(cp1251::readShortString(buf, 16).size(), 16);
}

TEST(Codec, EveryByteRoundTripsThroughItsCharacter) {
  for (int b = 0; b < 256; ++b) {
    const QChar c = cp1251::charOf(uint8_t(b));
    if (c.unicode() == 0xFFFD) continue;  // the one unassigned byte
    EXPECT_EQ(cp1251::byteOf(c), b) << b;
  }
}
