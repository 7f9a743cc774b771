/*
 * Checks the conversions between QString and code page 1251: whole texts, single characters,
 * writes into a caller's buffer, and short strings made of a length byte and a fixed number of
 * character bytes. encode() is first pinned to literal bytes and then serves as the reference for
 * encodeInto(). One character gives one byte, with '?' for what the code page lacks, so sizes in
 * characters and in bytes agree throughout.
 */
#include "platform/codec.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

TEST(Codec, CyrillicRoundTripsThroughCodePage1251) {
  const QString text = QStringLiteral("Порт ТС №5 Ёж ё");
  // Starts as the opposite of the expected result, so an encode() that never sets the flag is
  // noticed.
  bool ok = false;
  const QByteArray bytes = cp1251::encode(text, &ok);
  EXPECT_TRUE(ok);
  // The digit 5 is written as \x35 because a plain 5 after \xb9 would be read as part of the same
  // hex escape.
  EXPECT_EQ(bytes, QByteArray("\xcf\xee\xf0\xf2 \xd2\xd1 \xb9\x35 \xa8\xe6 \xb8"));
  EXPECT_EQ(cp1251::decode(bytes), text);
}

TEST(Codec, CharacterOutsideTheCodePageIsFlaggedNotSilentlyMapped) {
  bool ok = true;
  const QByteArray bytes = cp1251::encode(QStringLiteral("A\u4e2dB"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(bytes, QByteArray("A?B"));
  EXPECT_FALSE(cp1251::canEncode(QStringLiteral("\u4e2d")));
  // The euro sign has a place in code page 1251, so it counts as storable.
  EXPECT_TRUE(cp1251::canEncode(QStringLiteral("ВЕЛТО-3307 €")));
}

TEST(Codec, StorableCutsToCharactersAsStored) {
  const QString longName(70, QChar(0x0416));  // Ж
  EXPECT_EQ(cp1251::storable(longName, 64).size(), 64);
  // The result is the text as it would read back after storing, replacement included.
  EXPECT_EQ(cp1251::storable(QStringLiteral("x\u4e2dy"), 64), QStringLiteral("x?y"));
}

TEST(Codec, ShortStringHasLengthByteAndZeroedTail) {
  uint8_t buf[65];
  // The buffer is filled with a non-zero pattern so that the zero tail must come from
  // writeShortString(). Without a capacity argument it covers 64 character bytes, so the buffer
  // needs 65.
  std::memset(buf, 0xAA, sizeof buf);
  cp1251::writeShortString(buf, QStringLiteral("ТС1"));
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[1], 0xD2);
  EXPECT_EQ(buf[2], 0xD1);
  EXPECT_EQ(buf[3], '1');
  for (int i = 4; i < 65; ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_EQ(cp1251::readShortString(buf), QStringLiteral("ТС1"));
}

// One stored field and the text it must read as. The capacity leaves out the length byte, and the
// case name becomes part of the test name, so it may hold letters and digits but no blanks.
struct StoredShortString {
  const char* what;
  uint8_t length;     // the length byte as stored
  const char* bytes;  // the character bytes; the rest of the field is zero
  int capacity;
  QString read;
};

class ShortStringRead : public ::testing::TestWithParam<StoredShortString> {};

// A damaged length byte never yields more than the field holds, nor the zero tail as text.
TEST_P(ShortStringRead, LengthIsClampedToTheFieldAndTheTextEndsAtTheFirstZero) {
  const StoredShortString& c = GetParam();
  std::vector<uint8_t> field(size_t(c.capacity) + 1, 0);
  field[0] = c.length;
  // Clipped to the field: of the 26 letters in the full-field case, 16 are copied and no zero
  // follows them.
  std::memcpy(field.data() + 1, c.bytes, std::min<size_t>(std::strlen(c.bytes), size_t(c.capacity)));
  const QString text = cp1251::readShortString(field.data(), c.capacity);
  EXPECT_EQ(text, c.read);
  uint8_t back[256];
  cp1251::writeShortString(back, text, c.capacity);
  // Writing the text back stores its true length; the field that claimed 255 holds 11 characters
  // and gets 11.
  EXPECT_EQ(back[0], c.read.size());
}

// Length 200 is clamped to 16, length 5 over two characters stops at the zero, and length 0 gives
// an empty text although bytes follow.
INSTANTIATE_TEST_SUITE_P(
    Fields, ShortStringRead,
    ::testing::Values(
        StoredShortString{"Exact", 3, "\xd2\xd1\x31", 64, QStringLiteral("ТС1")},
        StoredShortString{"Length255InA65ByteField", 255, "\xc4\xe2\xe5\xf0\xfc \xf8\xea\xe0\xf4\xe0", 64,
                          QStringLiteral("Дверь шкафа")},
        StoredShortString{"LengthBeyondAFullField", 200, "abcdefghijklmnopqrstuvwxyz", 16,
                          QStringLiteral("abcdefghijklmnop")},
        StoredShortString{"ZeroInsideTheLength", 5, "ab", 64, QStringLiteral("ab")},
        StoredShortString{"Empty", 0, "abc", 64, QString()}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Codec, EveryByteRoundTripsThroughItsCharacter) {
  // The counter is an int because a uint8_t would wrap at 255 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const QChar c = cp1251::charOf(uint8_t(b));
    if (c.unicode() == 0xFFFD) continue;  // the one unassigned byte
    EXPECT_EQ(cp1251::byteOf(c), b) << b;
  }
}

// Writing straight into a buffer gives the bytes encode() gives, for texts of
// every length around the blocks the writer takes at once, with rarer
// characters and unstorable ones at every position.
TEST(Codec, EncodeIntoMatchesEncode) {
  // 35 characters, so every text built from it fits the 64-byte buffer below.
  const QString base = QStringLiteral("КП12.Дверь шкафа 5, ячейка Жуть_zyx");
  const QChar odd[] = {QChar(0x0401), QChar(0x2116), QChar(0x4E2D), QChar(0x00A0), QChar(0x0450)};  // Ё № 中 nbsp ѐ
  for (int len = 0; len <= base.size(); ++len) {
    for (int at = -1; at < len; ++at) {
      for (QChar c : odd) {
        QString text = base.left(len);
        if (at >= 0) text[at] = c;
        const QByteArray expected = cp1251::encode(text);
        uint8_t out[64] = {};
        ASSERT_EQ(cp1251::encodeInto(out, text, 64), text.size());
        ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(out), text.size()), expected)
            << "length " << len << " odd at " << at;
        // Position -1 is the unchanged text, so one pass is enough whatever the odd character.
        if (at < 0) break;
      }
    }
  }
  uint8_t cut[4] = {};
  EXPECT_EQ(cp1251::encodeInto(cut, base, 3), 3);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cut), 3), cp1251::encode(base.left(3)));
}
