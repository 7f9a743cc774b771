#include "model/strutil.h"

#include <QHashFunctions>

QString TrimShort(const QString& s) {
  qsizetype end = s.size();
  while (end > 0 && s.at(end - 1).unicode() <= 32) --end;
  qsizetype begin = 0;
  while (begin < end && s.at(begin).unicode() <= 32) ++begin;
  return s.mid(begin, end - begin);
}

namespace {

// One pass over S; calls word(start, length) for every word until it returns false.
template <typename F>
void forEachWord(const QString& s, const QString& delimiters, F word) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n) {
    while (i < n && delimiters.contains(s.at(i))) ++i;
    // Trailing delimiters end the scan here, so no empty last word is reported. With "," as
    // delimiter "a,,b," gives just (0, 1) and (3, 1).
    if (i >= n) break;
    const qsizetype start = i;
    while (i < n && !delimiters.contains(s.at(i))) ++i;
    if (!word(start, i - start)) break;
  }
}

}  // namespace

int WordCount(const QString& s, const QString& delimiters) {
  int count = 0;
  forEachWord(s, delimiters, [&](qsizetype, qsizetype) {
    ++count;
    return true;
  });
  return count;
}

QString ExtractWord(int n, const QString& s, const QString& delimiters) {
  QString out;
  if (n <= 0) return out;
  int count = 0;
  forEachWord(s, delimiters, [&](qsizetype start, qsizetype len) {
    // Returning false stops the scan, so the text after word n is not read.
    if (++count == n) {
      out = s.mid(start, len);
      return false;
    }
    return true;
  });
  return out;
}

size_t NameHash::operator()(const QString& s) const noexcept { return qHash(QStringView(s), 0); }
