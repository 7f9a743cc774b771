#include "ports/signal_export.h"

#include "model/params.h"
#include "platform/codec.h"
#include "platform/inifile.h"

namespace {

const QString kRoot = QStringLiteral("WS_IEC_870_5_104");
const QString kAlarmLog = QStringLiteral("Журнал Аварий");

// The six lists in the order both files write them, with their XML names and INI prefixes.
struct ListSpec {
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

QString entryName(const TParams& list, int i) {
  const TParam* p = list.Row(i);
  return p ? p->Name : QString();
}

// Attribute values: a name may hold any character code page 1251 has.
QString escaped(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default: out += c;
    }
  }
  return out;
}

class XmlWriter {
public:
  explicit XmlWriter(const WorkstationXmlSource& src) : src_(src) {}

  void line(int indent, const QString& text) {
    out_ += QString(indent, QLatin1Char(' '));
    out_ += text;
    out_ += QLatin1String("\r\n");
  }

  void groupStart(int indent, const QString& name, const QString& type, int base) {
    line(indent, QStringLiteral("<Group name=\"%1\" type=\"%2\" ASDUaddr=\"%3\"  Baseaddr=\"%4\" >")
                     .arg(escaped(name), type)
                     .arg(src_.ControllerAddress)
                     .arg(base));
  }
  void groupEnd(int indent) { line(indent, QStringLiteral("</Group>")); }

  void header() {
    line(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?> "));
    line(0, QStringLiteral("<%1 name=\"%2\"  ASDUaddr=\"%3\" >").arg(kRoot, escaped(src_.ControllerPlace)).arg(src_.ControllerAddress));
    const uint32_t a = src_.Lan1Address;
    line(4, QStringLiteral("<BaseChannel   LocalIP=\"0.0.0.0\"  RemoteIP=\"%1.%2.%3.%4\" Port=\"%5\" t1=\"%6\" "
                           "t2=\"%7\" t3=\"%8\" k=\"%9\" w=\"%10\" />  ")
                .arg(a >> 24)
                .arg((a >> 16) & 0xFF)
                .arg((a >> 8) & 0xFF)
                .arg(a & 0xFF)
                .arg(2404)
                .arg(src_.T1 / 1000)
                .arg(src_.T2 / 1000)
                .arg(src_.T3 / 1000)
                .arg(src_.K)
                .arg(src_.W));
  }

  // One signal group: every named entry gives one item whose address is its
  // position in the list, nested in a group per dotted part before the last;
  // neighbours sharing a leading path share its groups.
  void list(const TParams& l, const QString& group, const QString& type, int base) {
    if (l.Count <= 0) return;
    list_ = &l;
    type_ = type;
    base_ = base;
    index_ = address_ = 0;
    pending_ = false;
    groupStart(4, group, type, base);
    while (index_ < l.Count) {
      const QString name = entryName(l, index_);
      if (name.isEmpty()) {
        ++index_;
        ++address_;
        continue;
      }
      writeName({}, name, 8);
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
    line(4, QStringLiteral("<Group name=\"файлы\" type=\"file\" ASDUaddr=\"%1\"  Baseaddr=\"%2\" >")
                .arg(src_.ControllerAddress)
                .arg(0xE000));
    int address = 1;
    for (const File& f : files)
      line(8, QStringLiteral("<Item name=\"%1\" address=\"%2\" fileID=\"0\" filename=\"%3\" />")
                  .arg(QString::fromUtf8(f.title))
                  .arg(address++)
                  .arg(QString::fromLatin1(f.name)));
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
    if (logs.empty()) return;
    line(4, QStringLiteral("<Group name=\"журналы аварий\" type=\"log\" ASDUaddr=\"%1\"  Baseaddr=\"0\" >")
                .arg(src_.ControllerAddress));
    for (const Log& log : logs) {
      groupStart(8, log.path, QStringLiteral("log"), log.base);
      groupEnd(8);
    }
    groupEnd(4);
  }

  void footer() { line(0, QStringLiteral("</%1>").arg(kRoot)); }

  WorkstationXml result() const { return {cp1251::encode(out_), skipped_}; }

private:
  void stepPast() {
    if (!pending_) return;
    pending_ = false;
    ++index_;
  }

  void writeName(const QString& path, const QString& rest, int indent) {
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0) {
      line(indent, QStringLiteral("<Item name=\"%1\" address=\"%2\" />").arg(escaped(rest)).arg(address_));
      ++address_;
      pending_ = true;
      return;
    }
    const QString head = rest.left(dot);
    QString tail = rest.mid(dot + 1);
    const QString groupPath = path.isEmpty() ? head : path + QLatin1Char('.') + head;
    const QString lead = groupPath + QLatin1Char('.');
    groupStart(indent, head, type_, base_);
    for (;;) {
      writeName(groupPath, tail, indent + 4);
      stepPast();
      if (index_ >= list_->Count) break;
      const QString next = entryName(*list_, index_);
      if (next.isEmpty() || !next.startsWith(lead)) break;
      tail = next.mid(lead.size());
    }
    groupEnd(indent);
  }

  const WorkstationXmlSource& src_;
  QString out_;
  QStringList skipped_;
  const TParams* list_ = nullptr;
  QString type_;
  int base_ = 0;
  int index_ = 0;
  int address_ = 0;
  bool pending_ = false;
};

}  // namespace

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
  path = at > 0 ? name.left(at - 1) : QString();
  return true;
}

WorkstationXml BuildWorkstationXml(const WorkstationXmlSource& source) {
  XmlWriter w(source);
  w.header();
  for (const ListSpec& spec : kLists)
    if (const TParams* l = source.Lists.*spec.list)
      w.list(*l, QString::fromUtf8(spec.group), QString::fromLatin1(spec.type), source.Bases.ForKind(spec.kind));
  w.filesAndLogs();
  w.footer();
  return w.result();
}

void FillSignalListIni(IniFile& ini, const ParamLists& lists, IecPortKind variant, const IecBaseAddresses& bases) {
  const bool ownBases = variant == IecPortKind::ControlPoint;
  for (const ListSpec& spec : kLists) {
    const TParams* l = lists.*spec.list;
    if (!l) continue;
    const QString prefix = QString::fromLatin1(spec.prefix);
    const int base = ownBases ? bases.ForKind(spec.kind) : iec::DefaultBase(spec.kind);
    for (int i = 0; i < l->Count; ++i) {
      // Words as WordCount and ExtractWord count them: empty parts do not count.
      QStringList words = entryName(*l, i).split(QLatin1Char('.'), Qt::SkipEmptyParts);
      const QString last = words.isEmpty() ? QString() : words.takeLast();
      ini.writeString(prefix + words.join(QLatin1Char('.')), QString::number(iec::ObjectAddress(uint16_t(base), i)),
                      last);
    }
  }
}

bool WriteSignalListIni(const QString& path, const ParamLists& lists, IecPortKind variant,
                        const IecBaseAddresses& bases, QString* errorText) {
  IniFile ini(path);
  FillSignalListIni(ini, lists, variant, bases);
  return ini.save(errorText);
}
