#pragma once
// What the file fuzz targets share: a scratch folder in memory, and a plain
// reading of INI text by lines that the oracles compare files with.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <initializer_list>
#include <vector>

namespace fuzzfiles {

// A memory file system keeps the file writes of every run cheap.
inline QString ScratchTemplate(const char* name) {
  const QString shm = QStringLiteral("/dev/shm");
  return (QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) + QStringLiteral("/fuzz_%1-XXXXXX").arg(QLatin1String(name));
}

inline QByteArray BytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The first line end of the text (CR LF where it has none).
inline QByteArray LineEndOf(const QByteArray& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return "\n";
    if (text[i] == '\r') return "\r\n";
  }
  return "\r\n";
}

// The text without the sections of these (ASCII, any letter case) names:
// each from its heading line up to the next heading, but for the blank and
// comment lines that lead up to the next heading or end the text, which
// belong to no section. A heading is a line whose first character but
// blanks is "[" with a "]" after it; a comment's is ";" or "#"; lines end at
// CR LF, LF or CR.
inline QByteArray WithoutSections(const QByteArray& text, std::initializer_list<const char*> names) {
  enum Kind { Blank, Heading, Other };
  struct Line {
    qsizetype begin, next;
    Kind kind;
    bool written;  // a heading of one of the names
  };
  std::vector<Line> lines;
  for (qsizetype pos = 0; pos < text.size();) {
    qsizetype end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    qsizetype next = end;
    if (next < text.size()) next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    qsizetype i = pos == 0 && text.startsWith("\xEF\xBB\xBF") ? 3 : pos;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    Line l{pos, next, Other, false};
    if (i == end || text[i] == ';' || text[i] == '#') {
      l.kind = Blank;
    } else if (text[i] == '[') {
      const qsizetype close = text.indexOf(']', i);
      if (close >= 0 && close < end) {
        l.kind = Heading;
        qsizetype a = i + 1, b = close;
        while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
        while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
        const QByteArray name = text.mid(a, b - a).toLower();
        for (const char* n : names)
          if (name == QByteArray(n).toLower()) l.written = true;
      }
    }
    lines.push_back(l);
    pos = next;
  }
  QByteArray out;
  bool inWritten = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& l = lines[k];
    if (l.kind == Heading) inWritten = l.written;
    bool drop = inWritten;
    if (drop && l.kind == Blank) {
      // A blank or comment line is the section's only when a line of its own follows.
      size_t m = k;
      while (m < lines.size() && lines[m].kind == Blank) ++m;
      drop = m < lines.size() && lines[m].kind == Other;
    }
    if (!drop) out += text.mid(l.begin, l.next - l.begin);
  }
  return out;
}

// What a rewrite keeps of `before` outside the sections it wrote is all of
// `after` outside them: byte for byte, but for the line end the rewrite adds
// to a text that did not end in one.
inline bool KeepsForeignLines(const QByteArray& before, const QByteArray& after, std::initializer_list<const char*> written) {
  const QByteArray was = WithoutSections(before, written), is = WithoutSections(after, written);
  return is == was || is == was + LineEndOf(before);
}

}  // namespace fuzzfiles
