/*
 * Converts between UTF-16 text and single code page 1251 bytes through two lookup tables built
 * together on first use. Encoding goes through quickByteOf, which falls back to byteOf and the
 * reverse table outside its inline ranges; decoding indexes the forward table directly. Since one
 * UTF-16 unit always gives one byte, lengths match on both sides and buffers are sized up front.
 */
#include "platform/codec.h"

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <cstring>
#include <stdexcept>

namespace cp1251 {
namespace {

// Single-byte code page: one table each way, built once from Qt's ICU codec.
struct Tables {
  std::array<char16_t, 256> toUnicode{};
  QHash<char16_t, uint8_t> fromUnicode;

  Tables() {
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) throw std::runtime_error("windows-1251 codec is not available");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      // A fresh decoder for each byte keeps an error or pending state from affecting the next one.
      QStringDecoder one("windows-1251");
      const QString s = one.decode(QByteArrayView(&byte, 1));
      char16_t u = 0xFFFD;
      if (!one.hasError() && s.size() == 1) u = s.at(0).unicode();
      toUnicode[b] = u;
      // Bytes without a character stay out of the reverse table, so byteOf gives -1 for U+FFFD. If
      // two bytes gave the same character, the lower one would be kept.
      if (u != 0xFFFD && !fromUnicode.contains(u)) fromUnicode.insert(u, static_cast<uint8_t>(b));
    }
  }
};

const Tables& tables() {
  // Built once on the first call; the language makes this initialisation thread-safe.
  static const Tables t;
  return t;
}

}  // namespace

int byteOf(QChar c) {
  const auto& t = tables();
  auto it = t.fromUnicode.constFind(c.unicode());
  return it == t.fromUnicode.constEnd() ? -1 : int(it.value());
}

QChar charOf(uint8_t byte) { return QChar(tables().toUnicode[byte]); }

bool canEncode(QChar c) { return quickByteOf(c) >= 0; }

bool canEncode(const QString& text) {
  for (QChar c : text)
    if (quickByteOf(c) < 0) return false;
  return true;
}

QByteArray encode(const QString& text, bool* ok) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* d = out.data();
  const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
  bool good = true;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int b = quickByteOf(QChar(s[i]));
    if (b < 0) good = false;
    d[i] = static_cast<char>(b < 0 ? '?' : b);
  }
  if (ok) *ok = good;
  return out;
}

QString decode(const char* data, qsizetype size) {
  const auto& t = tables();
  QString out(size, Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < size; ++i) d[i] = QChar(t.toUnicode[static_cast<uint8_t>(data[i])]);
  return out;
}

QString storable(const QString& text, int maxLen) {
  // Most texts fit as they are: hand them on without a copy.
  if (text.size() <= maxLen) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    while (i < text.size() && quickByteOf(QChar(s[i])) >= 0) ++i;
    // The loop reached the end, so every character has a byte and the original can be returned.
    if (i == text.size()) return text;
  }
  QString out = text.left(maxLen);
  for (qsizetype i = 0; i < out.size(); ++i)
    if (byteOf(out.at(i)) < 0) out[i] = QLatin1Char('?');
  return out;
}

int encodeInto(uint8_t* dest, const QString& text, int maxLen) {
  // A negative maxLen counts as 0 and writes nothing.
  const int n = int(std::min<qsizetype>(text.size(), std::max(maxLen, 0)));
  const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
  for (int i = 0; i < n; ++i) {
    const int b = quickByteOf(QChar(s[i]));
    dest[i] = static_cast<uint8_t>(b < 0 ? '?' : b);
  }
  return n;
}

void writeShortString(uint8_t* dest, const QString& text, int capacity) {
  // dest must have room for capacity + 1 bytes. With capacity 64, "AB" gives the length byte 2,
  // two characters and 62 zeros.
  const int n = encodeInto(dest + 1, text, capacity);
  dest[0] = static_cast<uint8_t>(n);
  std::memset(dest + 1 + n, 0, size_t(capacity - n));
}

QString readShortString(const uint8_t* src, int capacity) {
  const int len = std::min<int>(src[0], capacity);
  // A damaged length byte may reach into the zero tail: the text ends there.
  const void* nul = std::memchr(src + 1, 0, size_t(std::max(len, 0)));
  // With a length byte of 10 and a zero in the third character byte, n is 2.
  const int n = nul ? int(static_cast<const uint8_t*>(nul) - (src + 1)) : len;
  return decode(reinterpret_cast<const char*>(src + 1), n);
}

}  // namespace cp1251
