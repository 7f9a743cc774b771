#include "support/record_tree.h"

#include "platform/codec.h"
#include "platform/le_bytes.h"

#include <QStringList>
#include <algorithm>

namespace records {

namespace {

constexpr uint16_t GroupMarker = 0xFFF1;
constexpr uint16_t FieldMarker = 0xFFF2;
constexpr int RecordOffsetField = 0x5C;
constexpr int NamesTag = 41;
constexpr int NameEntry = 65;

bool zerosUpTo(const uint8_t* b, int from, int to) { return std::all_of(b + from, b + to, [](uint8_t x) { return x == 0; }); }

// The records from `from` to `to`; false when one of them is damaged.
bool parseRange(const uint8_t* b, int from, int to, std::vector<Node>& out) {
  for (int p = from; p < to;) {
    if (zerosUpTo(b, p, to)) return true;
    if (p > to - 8) return false;
    const uint16_t marker = GetU16(b + p);
    const uint32_t len = GetU32(b + p + 4);
    if ((marker != GroupMarker && marker != FieldMarker) || len < 8 || len > uint32_t(to - p)) return false;
    Node n;
    n.Tag = GetU16(b + p + 2);
    n.Group = marker == GroupMarker;
    if (n.Group) {
      if (!parseRange(b, p + 8, p + int(len), n.Children)) {
        out.push_back(std::move(n));
        return false;
      }
    } else {
      n.Payload.assign(b + p + 8, b + p + int(len));
    }
    out.push_back(std::move(n));
    p += int(len);
  }
  return true;
}

bool isList(const Node& n) { return n.Group && n.Tag >= 211 && n.Tag <= 219; }

QString describe(const Node& n) { return (n.Group ? QStringLiteral("группа %1") : QStringLiteral("поле %1")).arg(n.Tag); }

QString hex(const std::vector<uint8_t>& bytes) {
  QString out;
  const size_t shown = std::min<size_t>(bytes.size(), 24);
  for (size_t i = 0; i < shown; ++i) out += QString::asprintf("%02X", bytes[i]);
  if (shown < bytes.size()) out += QStringLiteral("… (%1 байт)").arg(bytes.size());
  return out;
}

QString compareLevel(const std::vector<Node>& a, const std::vector<Node>& b, const QString& path) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const QString here = path + QLatin1Char('/') + QString::number(a[i].Tag) + QStringLiteral("[%1]").arg(i);
    if (a[i].Group != b[i].Group || a[i].Tag != b[i].Tag)
      return QStringLiteral("%1: прочитана %2, записана %3").arg(here, describe(a[i]), describe(b[i]));
    if (!a[i].Group && a[i].Payload != b[i].Payload)
      return QStringLiteral("%1: прочитано %2, записано %3").arg(here, hex(a[i].Payload), hex(b[i].Payload));
    if (a[i].Group) {
      const QString d = compareLevel(a[i].Children, b[i].Children, here);
      if (!d.isEmpty()) return d;
    }
  }
  if (a.size() > n) return QStringLiteral("%1: не записана %2 (и ещё %3)").arg(path, describe(a[n])).arg(a.size() - n - 1);
  if (b.size() > n) return QStringLiteral("%1: лишняя %2 (и ещё %3)").arg(path, describe(b[n])).arg(b.size() - n - 1);
  return {};
}

void collectNames(const std::vector<Node>& nodes, QStringList& out) {
  for (const Node& g : nodes) {
    if (!g.Group) continue;
    if (isList(g))
      for (const Node& f : g.Children)
        if (!f.Group && f.Tag == NamesTag)
          for (size_t at = 0; at + NameEntry <= f.Payload.size(); at += NameEntry)
            out << cp1251::readShortString(f.Payload.data() + at);
    collectNames(g.Children, out);
  }
}

}  // namespace

Tree Parse(const uint8_t* image, int size) {
  Tree t;
  if (!image || size < RecordOffsetField + 4) {
    t.Intact = false;
    return t;
  }
  const uint32_t from = GetU32(image + RecordOffsetField);
  const int to = size - 2;  // the zero tail ends the records, as the loader sees them
  if (from > uint32_t(to)) {
    t.Intact = false;
    return t;
  }
  t.Intact = parseRange(image, int(from), to, t.Top);
  return t;
}

QString Difference(const Tree& read, const Tree& written, Level level) {
  (void)level;
  return compareLevel(read.Top, written.Top, QString());
}

QStringList SignalNames(const Tree& tree) {
  QStringList out;
  collectNames(tree.Top, out);
  return out;
}

}  // namespace records
