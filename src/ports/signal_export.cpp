/*
 * Writes the signal lists out in two forms: an XML description for a workstation, with dotted
 * names unfolded into nested groups, and an INI file keyed by object address. Both walk the same
 * table of six lists and number signals by their position, so a gap in a list must never shift the
 * entries after it. The XML goes through XmlWriter, which tracks the current row and address, into
 * XmlBytes, which escapes and encodes the text. The INI path splits each name into section and
 * value and leaves file writing to IniBuilder.
 */
#include "ports/signal_export.h"

#include "model/params.h"
#include "platform/codec.h"
#include "platform/inifile.h"

#include <cstring>

namespace {

const QString kAlarmLog = QStringLiteral("Журнал Аварий");

// The six lists in the order both files write them, with their XML names and INI prefixes.
struct ListSpec {
  // A pointer to member, so the one table serves whichever ParamLists object is passed in.
  TParams* ParamLists::*list;
  uint8_t kind;
  const char* group;  // UTF-8
  const char* type;
  const char* prefix;
};
const ListSpec kLists[] = {
    {&ParamLists::TS, pkTS, "ТС", "TS", "TS."},      {&ParamLists::MTS, pkMTS, "МТС", "TS32", "MTS."},
    {&ParamLists::TU, pkTU, "ТУ", "TU2", "TU."},     {&ParamLists::TI, pkTI, "ТИ", "TI", "TI."},
    {&ParamLists::TII, pkTII, "ТИИ", "TI", "TII."}, {&ParamLists::TR, pkTR, "ТР", "TR", "TR."},
};

// A placeholder row without a signal reads as an empty name, which the callers treat like an
// unnamed signal.
QString entryName(const TParams& list, int i) {
  const TParam* p = list.Row(i);
  return p ? p->Name : QString();
}

// The file is built as code page 1251 bytes, line by line, in the array
// that is written out.
class XmlBytes {
public:
  // Copies the bytes without escaping or conversion, so it suits markup and fixed ASCII words;
  // names go through text().
  XmlBytes& raw(const char* ascii) {
    const size_t n = std::strlen(ascii);
    std::memcpy(room(n), ascii, n);
    used_ += qsizetype(n);
    return *this;
  }
  // Attribute values: a name may hold any character code page 1251 has.
  XmlBytes& text(QStringView s) {
    // Room for the worst case is taken once, so the loop needs no checks: 10 characters reserve 60
    // bytes, and used_ then advances by what was really written.
    char* p = room(size_t(s.size()) * 6);  // "&quot;" is the longest
    for (QChar c : s) {
      switch (c.unicode()) {
        case '&': p = put(p, "&amp;", 5); break;
        case '<': p = put(p, "&lt;", 4); break;
        case '>': p = put(p, "&gt;", 4); break;
        case '"': p = put(p, "&quot;", 6); break;
        default: {
          // A character that code page 1251 lacks becomes a question mark, so one character never
          // fails the whole file.
          const int b = cp1251::quickByteOf(c);
          *p++ = char(b < 0 ? '?' : b);
        }
      }
    }
    used_ = p - out_.data();
    return *this;
  }
  XmlBytes& num(qint64 n) {
    char buf[24];
    int k = 24;
    const bool negative = n < 0;
    // Adding one before negating keeps the lowest 64-bit value from overflowing: -5 becomes 4,
    // then 5. The digits are filled in from the end of the buffer, and the do loop makes zero
    // print as one digit.
    quint64 u = negative ? quint64(-(n + 1)) + 1 : quint64(n);
    do buf[--k] = char('0' + u % 10);
    while ((u /= 10) > 0);
    if (negative) buf[--k] = '-';
    std::memcpy(room(size_t(24 - k)), buf + k, size_t(24 - k));
    used_ += 24 - k;
    return *this;
  }
  XmlBytes& indent(int n) {
    std::memset(room(size_t(n)), ' ', size_t(n));
    used_ += n;
    return *this;
  }
  void end() { raw("\r\n"); }
  QByteArray take() {
    // Cuts off the spare room and moves the array out, so nothing may be appended afterwards.
    out_.truncate(used_);
    return std::move(out_);
  }

private:
  static char* put(char* p, const char* s, size_t n) {
    std::memcpy(p, s, n);
    return p + qsizetype(n);
  }
  // Where the next n bytes go.
  char* room(size_t n) {
    // At least doubles the array, so many short appends stay cheap. The resize can move the data,
    // which makes a pointer from an earlier call invalid; the caller advances used_ itself.
    if (used_ + qsizetype(n) > out_.size()) out_.resize(std::max(out_.size() * 2, used_ + qsizetype(n) + 4096));
    return out_.data() + used_;
  }

  QByteArray out_;
  qsizetype used_ = 0;
};

class XmlWriter {
public:
  // Keeps a reference, so the source must live as long as the writer.
  explicit XmlWriter(const WorkstationXmlSource& src) : src_(src) {}

  void groupStart(int indent, QStringView name, const char* type, int base) {
    out_.indent(indent).raw("<Group name=\"").text(name).raw("\" type=\"").raw(type).raw("\" ASDUaddr=\"");
    out_.num(src_.ControllerAddress).raw("\"  Baseaddr=\"").num(base).raw("\" >").end();
  }
  void groupEnd(int indent) { out_.indent(indent).raw("</Group>").end(); }

  void header() {
    out_.raw("<?xml version=\"1.0\" encoding=\"windows-1251\"?> ").end();
    out_.raw("<WS_IEC_870_5_104 name=\"").text(src_.ControllerPlace).raw("\"  ASDUaddr=\"");
    out_.num(src_.ControllerAddress).raw("\" >").end();
    // The first octet is the top byte: 0xC0A801DE is written as 192.168.1.222.
    const uint32_t a = src_.Lan1Address;
    out_.indent(4).raw("<BaseChannel   LocalIP=\"0.0.0.0\"  RemoteIP=\"").num(a >> 24).raw(".");
    out_.num((a >> 16) & 0xFF).raw(".").num((a >> 8) & 0xFF).raw(".").num(a & 0xFF);
    // The timers are held in milliseconds and written in whole seconds, so 15000 becomes 15.
    out_.raw("\" Port=\"").num(2404).raw("\" t1=\"").num(src_.T1 / 1000).raw("\" t2=\"").num(src_.T2 / 1000);
    out_.raw("\" t3=\"").num(src_.T3 / 1000).raw("\" k=\"").num(src_.K).raw("\" w=\"").num(src_.W);
    out_.raw("\" />  ").end();
  }

  // One signal group: every named entry gives one item whose address is its
  // position in the list, nested in a group per dotted part before the last;
  // neighbours sharing a leading path share its groups.
  void list(const TParams& l, const QString& group, const char* type, int base) {
    if (l.Count <= 0) return;
    list_ = &l;
    type_ = type;
    base_ = base;
    // Both start at zero and describe the same row, but address_ moves on when an item is written
    // and index_ only in stepPast.
    index_ = address_ = 0;
    pending_ = false;
    groupStart(4, group, type, base);
    while (index_ < l.Count) {
      const QString name = entryName(l, index_);
      if (name.isEmpty()) {
        // An unnamed row writes nothing but still uses up its address, so later items keep the
        // address of their position.
        ++index_;
        ++address_;
        continue;
      }
      // One call may consume many rows, since a group keeps reading neighbours that share its
      // path.
      writeName(name, 0, 8);
      stepPast();
    }
    groupEnd(4);
  }

  void filesAndLogs() {
    struct File {
      const char* title;
      const char* name;
    };
    static const File files[] = {
        {"конфигурация", "Velto.cfg"},        {"прошивка", "Velto.bin"},
        {"список ключей доступа", "Velto.key"}, {"журнал всех событий", "EventFull.dat"},
        {"журнал 100 событий", "Event100.dat"}, {"журнал всех тревог", "AlarmFull.dat"},
        {"журнал 100 тревог", "Alarm100.dat"},
    };
    out_.indent(4).raw("<Group name=\"").text(u"файлы").raw("\" type=\"file\" ASDUaddr=\"");
    out_.num(src_.ControllerAddress).raw("\"  Baseaddr=\"").num(0xE000).raw("\" >").end();
    int address = 1;
    for (const File& f : files) {
      out_.indent(8).raw("<Item name=\"").text(QString::fromUtf8(f.title)).raw("\" address=\"").num(address++);
      out_.raw("\" fileID=\"0\" filename=\"").raw(f.name).raw("\" />").end();
    }
    groupEnd(4);

    struct Log {
      QString path;
      int base;
    };
    std::vector<Log> logs;
    if (const TParams* mts = src_.Lists.MTS) {
      for (int i = 0; i < mts->Count; ++i) {
        const QString name = entryName(*mts, i);
        if (!name.contains(kAlarmLog)) continue;
        Log log;
        if (AlarmLogOf(name, log.base, log.path))
          logs.push_back(log);
        else
          skipped_ << name;
      }
    }
    // Without a usable log the enclosing group is left out too.
    if (logs.empty()) return;
    out_.indent(4).raw("<Group name=\"").text(u"журналы аварий").raw("\" type=\"log\" ASDUaddr=\"");
    out_.num(src_.ControllerAddress).raw("\"  Baseaddr=\"0\" >").end();
    for (const Log& log : logs) {
      groupStart(8, log.path, "log", log.base);
      groupEnd(8);
    }
    groupEnd(4);
  }

  void footer() { out_.raw("</WS_IEC_870_5_104>").end(); }

  WorkstationXml result() { return {out_.take(), skipped_}; }

private:
  void stepPast() {
    // After an item both its group and the groups around it call this; the flag lets just the
    // first call advance the row.
    if (!pending_) return;
    pending_ = false;
    ++index_;
  }

  // Writes name from `offset` on; the text before offset (less its dot) is
  // the path of the groups already open.
  void writeName(const QString& name, qsizetype offset, int indent) {
    // Recurses once per dotted part. For "A.B.x", "A.B.y" and "A.z" it opens A and B, writes x at
    // 0 and y at 1, closes B because "A.z" does not begin with "A.B.", and writes z at 2 inside A.
    const qsizetype dot = name.indexOf(QLatin1Char('.'), offset);
    if (dot < 0) {
      out_.indent(indent).raw("<Item name=\"").text(QStringView(name).mid(offset)).raw("\" address=\"");
      out_.num(address_).raw("\" />").end();
      ++address_;
      pending_ = true;
      return;
    }
    // The group's path followed by its dot: what the next entries must begin with.
    const QString opener = name;
    // The closing dot is part of the comparison, so "A1.x" is not drawn into group "A".
    const QStringView lead = QStringView(opener).left(dot + 1);
    groupStart(indent, QStringView(name).mid(offset, dot - offset), type_, base_);
    QString current = name;
    for (;;) {
      writeName(current, dot + 1, indent + 4);
      stepPast();
      if (index_ >= list_->Count) break;
      current = entryName(*list_, index_);
      // An unnamed row also ends the group; a later row with the same path then opens it again.
      if (current.isEmpty() || !current.startsWith(lead)) break;
    }
    groupEnd(indent);
  }

  const WorkstationXmlSource& src_;
  XmlBytes out_;
  QStringList skipped_;
  const TParams* list_ = nullptr;
  const char* type_ = "";
  int base_ = 0;
  int index_ = 0;
  int address_ = 0;
  bool pending_ = false;
};

}  // namespace

// For "1_x.2_y.Журнал Аварий" the numbers are 1 and 2, which gives base 256 * 1 + 2 = 258 and path
// "1_x.2_y". Both outputs are written only on success.
bool AlarmLogOf(const QString& name, int& base, QString& path) {
  const qsizetype at = name.indexOf(kAlarmLog);
  if (at < 0) return false;
  // Words as WordCount and ExtractWord count them: empty parts do not count.
  const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  if (parts.size() < 2) return false;
  auto number = [](const QString& part, int& n) {
    const QString word = part.split(QLatin1Char('_'), Qt::SkipEmptyParts).value(0);
    bool ok = false;
    n = word.toInt(&ok);
    // Bounded so that 256 × port + device cannot overflow.
    return ok && n >= 0 && n <= 0xFFFF;
  };
  int a = 0, b = 0;
  if (!number(parts[0], a) || !number(parts[1], b)) return false;
  base = 256 * a + b;
  // One character less than the match position, to drop the dot before the log's title.
  path = at > 0 ? name.left(at - 1) : QString();
  return true;
}

WorkstationXml BuildWorkstationXml(const WorkstationXmlSource& source) {
  XmlWriter w(source);
  // The calls follow the order of the document, and result() comes last because it takes the bytes
  // away. A null list gives no group.
  w.header();
  for (const ListSpec& spec : kLists)
    if (const TParams* l = source.Lists.*spec.list)
      w.list(*l, QString::fromUtf8(spec.group), spec.type, source.Bases.ForKind(spec.kind));
  w.filesAndLogs();
  w.footer();
  return w.result();
}

namespace {

// Appends Path (words 1 to N - 1 joined by ".") of a name to section and
// gives Last (word N), words as WordCount and ExtractWord count them: empty
// parts do not count.
QStringView splitName(const QString& name, QString& section) {
  // Trailing dots are passed over first, so "A.B." yields path "A" and last word "B".
  qsizetype end = name.size();
  while (end > 0 && name.at(end - 1) == QLatin1Char('.')) --end;
  // A name of one word gives -1 here, which makes the path empty and the last word start at 0.
  const qsizetype dot = end > 0 ? name.lastIndexOf(QLatin1Char('.'), end - 1) : -1;
  const QStringView path = QStringView(name).left(std::max<qsizetype>(dot, 0));
  bool plain = !path.startsWith(QLatin1Char('.'));
  for (qsizetype i = 1; plain && i < path.size(); ++i)
    plain = !(path[i] == QLatin1Char('.') && path[i - 1] == QLatin1Char('.'));
  if (plain) {
    section += path;
  } else {
    bool first = true;
    for (QStringView word : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
      if (!first) section += QLatin1Char('.');
      section += word;
      first = false;
    }
  }
  // A view into name, valid only while the caller keeps that string.
  return QStringView(name).mid(dot + 1, end - dot - 1);
}

}  // namespace

void FillSignalListIni(IniBuilder& ini, const ParamLists& lists, const IecBaseAddresses& bases) {
  QString section;
  // Enough for the ten digits of the largest int.
  char16_t key[12];
  for (const ListSpec& spec : kLists) {
    const TParams* l = lists.*spec.list;
    if (!l) continue;
    const QString prefix = QString::fromLatin1(spec.prefix);
    const uint16_t base = bases.ForKind(spec.kind);
    for (int i = 0; i < l->Count; ++i) {
      const QString name = entryName(*l, i);
      // Emptied in place so its buffer can be used again for the next row.
      section.truncate(0);
      section += prefix;
      // With the ТС prefix, "A.B.x" gives section "TS.A.B" and value "x". Unlike the XML, unnamed
      // rows are passed on as well, with the bare prefix as section and an empty value.
      const QStringView last = splitName(name, section);
      // The address in decimal, without a string of its own.
      int n = iec::ObjectAddress(base, i), k = 12;
      do key[--k] = char16_t(u'0' + n % 10);
      while ((n /= 10) > 0);
      ini.writeString(section, QStringView(key + k, 12 - k), last);
    }
  }
}

bool WriteSignalListIni(const QString& path, const ParamLists& lists, const IecBaseAddresses& bases,
                        QString* errorText) {
  // The whole content is built in memory first, so the path is not touched until save, whose
  // result and error text go straight to the caller.
  IniBuilder ini;
  FillSignalListIni(ini, lists, bases);
  return ini.save(path, errorText);
}
