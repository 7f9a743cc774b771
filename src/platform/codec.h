#pragma once
// The one place where program text (Unicode) meets the code page 1251 bytes of
// files, configuration images and the controller link.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace cp1251 {

// Encodes text; a character the code page cannot hold becomes '?' and clears *ok.
QByteArray encode(const QString& text, bool* ok = nullptr);
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

bool canEncode(const QString& text);
bool canEncode(QChar c);
// Byte of a single character, or -1 when the code page has none.
int byteOf(QChar c);
// byteOf with ASCII and the basic Cyrillic block inline (contiguous in both
// code pages), for loops over long texts.
inline int quickByteOf(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return u;
  if (u >= 0x0410 && u <= 0x044F) return u - 0x0410 + 0xC0;
  return byteOf(c);
}
// Appends the bytes of text, '?' for a character the code page cannot hold.
template <typename Bytes>
void appendTo(Bytes& out, QStringView text) {
  const auto at = out.size();
  out.resize(at + decltype(at)(text.size()));
  char* p = out.data() + at;
  for (QChar c : text) {
    const int b = quickByteOf(c);
    *p++ = static_cast<char>(b < 0 ? '?' : b);
  }
}
QChar charOf(uint8_t byte);

// Text as it can be stored: at most maxLen characters (one byte each in the
// code page), characters the code page cannot hold replaced by '?'.
QString storable(const QString& text, int maxLen);

// Encodes at most maxLen characters straight into dest ('?' for a character
// the code page cannot hold); returns the number of bytes written.
int encodeInto(uint8_t* dest, const QString& text, int maxLen);

// Short strings of the records: a length byte and `capacity` character bytes.
// The unused bytes are zero so that images are reproducible. On reading, the
// length is clamped to the capacity and the text ends at the first zero byte.
void writeShortString(uint8_t* dest, const QString& text, int capacity = 64);
QString readShortString(const uint8_t* src, int capacity = 64);

}  // namespace cp1251
