#include "support/record_tree.h"

#include "model/params.h"
#include "platform/codec.h"
#include "platform/le_bytes.h"

#include <QStringList>
#include <algorithm>
#include <tuple>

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

// Up to 24 bytes from `from`, in hex, and the size when that is not all.
QString hex(const std::vector<uint8_t>& bytes, size_t from) {
  QString out = from ? QStringLiteral("[%1] ").arg(from) : QString();
  const size_t to = std::min<size_t>(bytes.size(), from + 24);
  for (size_t i = from; i < to; ++i) out += QString::asprintf("%02X", bytes[i]);
  if (from > 0 || to < bytes.size()) out += QStringLiteral(" (%1 байт)").arg(bytes.size());
  return out;
}

// Where two payloads first differ (the shorter one's size when one is a start of the other).
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const auto m = std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(std::min(a.size(), b.size())), b.begin());
  return size_t(m.first - a.begin()) / 8 * 8;
}

QString compareLevel(const std::vector<Node>& a, const std::vector<Node>& b, const QString& path) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const QString here = path + QLatin1Char('/') + QString::number(a[i].Tag) + QStringLiteral("[%1]").arg(i);
    if (a[i].Group != b[i].Group || a[i].Tag != b[i].Tag)
      return QStringLiteral("%1: прочитана %2, записана %3").arg(here, describe(a[i]), describe(b[i]));
    if (!a[i].Group && a[i].Payload != b[i].Payload) {
      const size_t at = firstDifference(a[i].Payload, b[i].Payload);
      return QStringLiteral("%1: прочитано %2, записано %3").arg(here, hex(a[i].Payload, at), hex(b[i].Payload, at));
    }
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

// --- the normalisations (docs/ARCHITECTURE.md, "Normalisations a load or
// read-back may make without a report"): each rule turns what was read into
// what the save may write instead, where the rule allows it --------------

Node* fieldOf(Node& g, uint16_t tag) {
  for (Node& f : g.Children)
    if (!f.Group && f.Tag == tag) return &f;
  return nullptr;
}
const Node* fieldOf(const Node& g, uint16_t tag) { return fieldOf(const_cast<Node&>(g), tag); }

// A short string as a load reads it and a save writes it: the length clamped
// to the capacity, the text up to its first zero byte, bytes behind it zero,
// a byte without a character in code page 1251 as '?'.
void canonicalString(uint8_t* entry, int capacity) {
  const QString text = cp1251::readShortString(entry, capacity);
  cp1251::writeShortString(entry, text, capacity);
}

// A field of one short string: a longer field is cut, a shorter one read as far as it goes.
void canonicalStringField(Node& f, int capacity) {
  f.Payload.resize(size_t(capacity) + 1, 0);
  canonicalString(f.Payload.data(), capacity);
}

// The part of a signal name behind its group (the prefix of its owner), from its dot on.
QString ownPart(const QString& name) {
  TParam p;
  p.Name = name;
  TParams::BuildGroup(p);
  QString rest = name.mid(p.Group.size());
  if (!rest.startsWith(QLatin1Char('.'))) rest.prepend(QLatin1Char('.'));
  return rest;
}

// An own list's names: where the owner names its rows again after the load
// (a board on the model pass, a Modbus TCP device), a name keeps its own part
// behind the owner's prefix (cut to 64 characters) and an empty one takes the
// row's default name.
void ownNames(Node& read, const Node& written, const QString& owner) {
  const size_t n = std::min(read.Payload.size(), written.Payload.size()) / NameEntry;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* r = read.Payload.data() + i * NameEntry;
    const uint8_t* w = written.Payload.data() + i * NameEntry;
    canonicalString(r, 64);
    if (std::equal(r, r + NameEntry, w)) continue;
    const QString was = cp1251::readShortString(r);
    const QString now = cp1251::readShortString(w);
    const QString expected = TParams::Reprefix(owner + ownPart(was), int(owner.size()), owner);
    if (!owner.isEmpty() && (was.isEmpty() || now == expected)) std::copy(w, w + NameEntry, r);
  }
  for (size_t at = n * NameEntry; at + NameEntry <= read.Payload.size(); at += NameEntry)
    canonicalString(read.Payload.data() + at, 64);
}

// The names of the processor's ТИ groups, as its load takes them.
QStringList tiGroupNames(const std::vector<Node>& top) {
  QStringList out;
  for (const Node& g : top) {
    if (!g.Group || g.Tag != 0) continue;
    const Node* count = fieldOf(g, 20);
    const Node* table = fieldOf(g, 46);
    if (!count || !table || count->Payload.empty()) return out;
    const size_t n = std::min<size_t>({count->Payload[0], 100, table->Payload.size() / 81});
    for (size_t i = 0; i < n; ++i) out << cp1251::readShortString(table->Payload.data() + i * 81 + 16);
    return out;
  }
  return out;
}

struct Tables {
  QStringList read, written;
  // Open reads a file in the list layout of its type's firmware: 1.x for type 21.
  bool oldLayout = false;
};

// A ТИ list of the current layout names each row's group by its place in the
// processor's table (field 46): the row is written with the first group of
// that name, and its thresholds and relative aperture (96, 97, 98) with that
// group's; an index beyond the table is no group.
void tiGroups(Node& list, const Node& written, const Tables& t) {
  Node* index = fieldOf(list, 46);
  const Node* wIndex = fieldOf(written, 46);
  if (!index || !wIndex) return;
  for (uint8_t& g : index->Payload) {
    const QString name = g > 0 && g <= t.read.size() ? t.read[g - 1] : QString();
    g = uint8_t(t.written.indexOf(name) + 1);
  }
  for (uint16_t tag : {96, 97, 98}) {
    Node* f = fieldOf(list, tag);
    const Node* wf = fieldOf(written, tag);
    if (f && wf) f->Payload = wf->Payload;
    else if (f) f->Payload.clear();
  }
  auto& c = list.Children;
  c.erase(std::remove_if(c.begin(), c.end(),
                         [&](const Node& f) { return !f.Group && f.Payload.empty() && (f.Tag >= 96 && f.Tag <= 98) && !fieldOf(written, f.Tag); }),
          c.end());
}

// A list shorter than its owner's settings make it (a device's counts or
// rows, a board's model) gets rows with their default names and values: the
// read list takes the written rows beyond its own.
void madeUpRows(Node& list, const Node& written) {
  static constexpr struct {
    uint16_t tag;
    size_t size;
  } perRow[] = {{1, 2}, {41, 65}, {78, 1}, {21, 4}, {42, 4}, {96, 4}, {97, 4}, {98, 1}, {46, 1}, {110, 2}, {111, 2}};
  static constexpr uint16_t countTags[] = {13, 15, 14, 75, 74, 99};
  if (!fieldOf(list, NamesTag)) return;  // own lists only
  for (uint16_t ct : countTags) {
    Node* count = fieldOf(list, ct);
    const Node* wCount = fieldOf(written, ct);
    if (!count || !wCount || count->Payload.size() != 2 || wCount->Payload.size() != 2) continue;
    const size_t had = GetU16(count->Payload.data()), has = GetU16(wCount->Payload.data());
    if (has <= had) return;
    count->Payload = wCount->Payload;
    for (const auto& r : perRow) {
      Node* f = fieldOf(list, r.tag);
      const Node* wf = fieldOf(written, r.tag);
      if (!f || !wf || f->Payload.size() != had * r.size || wf->Payload.size() != has * r.size) continue;
      f->Payload.insert(f->Payload.end(), wf->Payload.begin() + std::ptrdiff_t(had * r.size), wf->Payload.end());
    }
    return;
  }
}

// A list's optional arrays (gains, offsets, thresholds and apertures read as
// 0 when absent, blocking links as -1) are written by what they hold: absent
// and all 0 (or -1) are the same.
void optionalArrays(Node& list, const Node& written) {
  static constexpr struct {
    uint16_t tag;
    uint8_t fill;
  } optional[] = {{21, 0}, {42, 0}, {96, 0}, {97, 0}, {98, 0}, {110, 0xFF}, {111, 0xFF}};
  auto& c = list.Children;
  for (const auto& o : optional) {
    const Node* wf = fieldOf(written, o.tag);
    const auto allFill = [&](const Node& f) {
      return std::all_of(f.Payload.begin(), f.Payload.end(), [&](uint8_t b) { return b == o.fill; });
    };
    Node* f = fieldOf(list, o.tag);
    if (!f && wf && allFill(*wf)) {
      c.push_back(*wf);
    } else if (f && !wf && allFill(*f)) {
      c.erase(std::remove_if(c.begin(), c.end(), [&](const Node& x) { return !x.Group && x.Tag == o.tag; }), c.end());
    }
  }
}

// The fields of a group come in the writer's order, whatever order they were stored in.
void writersOrder(Node& g, const Node& written) {
  std::vector<uint16_t> order;
  for (const Node& f : written.Children)
    if (!f.Group) order.push_back(f.Tag);
  const auto rank = [&](const Node& n) {
    if (n.Group) return order.size() + 1;
    const auto it = std::find(order.begin(), order.end(), n.Tag);
    return size_t(it - order.begin());
  };
  std::stable_sort(g.Children.begin(), g.Children.end(), [&](const Node& a, const Node& b) { return rank(a) < rank(b); });
}

// Fields the save writes from the tree, whatever was read.
void takeWritten(Node& g, const Node& w, std::initializer_list<uint16_t> tags) {
  for (uint16_t tag : tags) {
    Node* f = fieldOf(g, tag);
    const Node* wf = fieldOf(w, tag);
    if (f && wf) f->Payload = wf->Payload;
  }
}

// Storage positions (16-bit, -1 for none): any position below 0 is none.
void noSignalIsMinusOne(Node& f) {
  for (size_t at = 0; at + 2 <= f.Payload.size(); at += 2)
    if (int16_t(GetU16(f.Payload.data() + at)) < 0) PutU16(f.Payload.data() + at, 0xFFFF);
}

bool holdsPositions(const Node& g, const Node& f) {
  if (isList(g)) return f.Tag == 1 || f.Tag == 110 || f.Tag == 111;
  if (g.Tag == 230 || g.Tag == 231) return f.Tag == 110 || f.Tag == 111;  // a pair's two signals
  return g.Tag == 123 && f.Tag == 102;  // the access port's inputs
}

// The prefix an owner gives the rows of its list when it names them again
// after the load, or empty where the owner does not: a board's name, a
// polling port's prefix for its link-status list, a ТС-2 or ТУ-2 port's
// prefix for its records' signals, a Modbus TCP device's prefix (the group of the list's first written row).
QString renamingOwner(const Node& written, uint16_t parent, uint16_t grand) {
  if (parent == 121) return QStringLiteral("Узел сигнализации");
  if (parent == 122) return QStringLiteral("Узел управления");
  static constexpr uint16_t pollingPorts[] = {102, 106, 112, 115, 118, 125, 129, 135};
  const bool linkList = grand == 0xFFFF && std::find(std::begin(pollingPorts), std::end(pollingPorts), parent) != std::end(pollingPorts);
  const bool pairList = grand == 0xFFFF && (parent == 132 || parent == 133);
  if (!linkList && !pairList && (parent != 202 || grand != 129)) return {};
  const Node* names = fieldOf(written, NamesTag);
  if (!names || names->Payload.size() < size_t(NameEntry)) return {};
  TParam p;
  p.Name = cp1251::readShortString(names->Payload.data());
  TParams::BuildGroup(p);
  return p.Group;
}

void reconcileFields(Node& g, const Node& w, uint16_t parent, uint16_t grand, const Tables& t) {
  // A field of several values stored shorter than its reader takes fills the
  // values it holds; the others keep their defaults.
  // (The processor's ТИ group table is a table of counted entries, below.)
  for (Node& f : g.Children)
    if (const Node* wf = f.Group || (g.Tag == 0 && f.Tag == 46) ? nullptr : fieldOf(w, f.Tag);
        wf && f.Payload.size() < wf->Payload.size() && std::equal(f.Payload.begin(), f.Payload.end(), wf->Payload.begin()))
      f.Payload = wf->Payload;
  // A record of an older version is written in the version the program writes.
  if (Node* v = fieldOf(g, 48); v && v->Payload.size() == 1)
    if (const Node* wv = fieldOf(w, 48); wv && wv->Payload.size() == 1 && v->Payload[0] < wv->Payload[0]) v->Payload = wv->Payload;
  for (Node& f : g.Children)
    if (!f.Group && holdsPositions(g, f)) noSignalIsMinusOne(f);
  // A ТС row's flags: bits 0-1 its position, bit 2 its inversion (the older layout keeps the byte).
  if (g.Tag == 211 && !t.oldLayout && fieldOf(g, NamesTag))
    if (Node* flags = fieldOf(g, 78))
      for (uint8_t& b : flags->Payload) b &= 7;
  if (isList(g)) {
    madeUpRows(g, w);
    optionalArrays(g, w);
  }
  if (g.Tag == 213) tiGroups(g, w, t);
  // The processor's counts of boards and ports and of the storage's signals.
  if (g.Tag == 0 && parent == 0xFFFF) takeWritten(g, w, {2, 3, 13, 99, 15, 14, 75, 74});
  // ТИ lists stored without group indexes append a group "Group<n>" to the
  // processor's table for each threshold triple they hold.
  if (g.Tag == 0 && parent == 0xFFFF)
    if (Node* count = fieldOf(g, 20); count && count->Payload.size() == 1)
      if (const Node* wTable = fieldOf(w, 46), *wCount = fieldOf(w, 20); wTable && wCount) {
        // An empty table may be stored without its field.
        Node* table = fieldOf(g, 46);
        const std::vector<uint8_t> none;
        const std::vector<uint8_t>& held = table ? table->Payload : none;
        bool appended = wTable->Payload.size() > held.size() && std::equal(held.begin(), held.end(), wTable->Payload.begin());
        for (size_t at = held.size(); appended && at + 81 <= wTable->Payload.size(); at += 81)
          appended = cp1251::readShortString(wTable->Payload.data() + at + 16).startsWith(QLatin1String("Group"));
        if (appended) {
          if (table) table->Payload = wTable->Payload;
          else g.Children.push_back(*wTable);
          count->Payload = wCount->Payload;
        }
      }
  // A stored count (a byte, or two where `wide`) above what the group holds
  // counts what it holds.
  const auto atMost = [&](uint16_t countTag, size_t present, bool wide = false) {
    Node* count = fieldOf(g, countTag);
    if (!count || count->Payload.size() != (wide ? 2u : 1u)) return;
    if (!wide && count->Payload[0] > present) count->Payload[0] = uint8_t(present);
    if (wide && GetU16(count->Payload.data()) > present) PutU16(count->Payload.data(), uint16_t(present));
  };
  const auto entriesOf = [&](uint16_t tag, size_t width) {
    const Node* entries = fieldOf(g, tag);
    return entries ? entries->Payload.size() / width : 0;
  };
  const auto groupsOf = [&](std::initializer_list<uint16_t> tags) {
    return size_t(std::count_if(g.Children.begin(), g.Children.end(), [&](const Node& c) {
      return c.Group && std::find(tags.begin(), tags.end(), c.Tag) != tags.end();
    }));
  };
  // Entries of a field: the processor's ТИ groups, the access port's keys, an
  // IEC-103 device's tables.
  const auto countPresent = [&](uint16_t countTag, uint16_t entriesTag, size_t width, bool wide = false) {
    atMost(countTag, entriesOf(entriesTag, width), wide);
  };
  if (g.Tag == 0 && parent == 0xFFFF) countPresent(20, 46, 81);
  if (g.Tag == 123) countPresent(20, 44, 8);
  if (g.Tag == 208)
    for (const auto [countTag, tableTag, width] : {std::tuple<uint16_t, uint16_t, size_t>{13, 45, 2}, {14, 46, 3}, {15, 47, 2}})
      countPresent(countTag, tableTag, width);
  // A ТС-2 or ТУ-2 port's count is that of its records; the automation
  // port's counts are the rows of its lists.
  if ((g.Tag == 132 || g.Tag == 133) && parent == 0xFFFF)
    if (Node* count = fieldOf(g, g.Tag == 132 ? 13 : 15); count && count->Payload.size() == 2)
      PutU16(count->Payload.data(), uint16_t(groupsOf({230, 231})));
  if (g.Tag == 117 && parent == 0xFFFF) takeWritten(g, w, {13, 15});
  // The IP port's workstation count above the workstations present counts those.
  if (g.Tag == 100 && parent == 0xFFFF) atMost(20, groupsOf({202}));
  // A Modbus device's МТС switch is 0 or 1; a Modbus TCP device's number is
  // its address's last octet; a log's event count above the codes stored
  // counts those.
  if (g.Tag == 202 && parent != 100) {
    for (const auto [countTag, codesTag] : {std::pair<uint16_t, uint16_t>{86, 87}, {93, 94}}) countPresent(countTag, codesTag, 2, true);
    if (Node* mts = fieldOf(g, 101); mts && mts->Payload.size() == 1) mts->Payload[0] = mts->Payload[0] != 0;
    if (parent == 129) takeWritten(g, w, {1});
  }
  // A remote station's counts: six of them, each at most 8192; under the
  // older protocols (field 27 below 2) its ТИ and ТИИ counts follow its group types.
  if (g.Tag == 206) {
    Node* slots = fieldOf(g, 20);
    Node* counts = fieldOf(g, 44);
    if (slots && counts && slots->Payload.size() == 1) {
      const size_t n = std::min<size_t>(slots->Payload[0], 6);
      counts->Payload.resize(12, 0);
      for (size_t k = 0; k < 6; ++k)
        PutU16(counts->Payload.data() + 2 * k, k < n ? uint16_t(std::min<int>(GetU16(counts->Payload.data() + 2 * k), 8192)) : 0);
      slots->Payload[0] = 6;
      const Node* protocol = fieldOf(g, 27);
      const Node* wCounts = fieldOf(w, 44);
      if (protocol && protocol->Payload.size() == 1 && protocol->Payload[0] < 2 && wCounts && wCounts->Payload.size() == 12)
        std::copy(wCounts->Payload.begin() + 4, wCounts->Payload.begin() + 8, counts->Payload.begin() + 4);
    }
  }
  // A polling port whose device count is above the devices present loads those present.
  static constexpr uint16_t pollingPorts[] = {102, 106, 112, 115, 118, 125, 129, 135};
  if (parent == 0xFFFF && std::find(std::begin(pollingPorts), std::end(pollingPorts), g.Tag) != std::end(pollingPorts))
    if (Node* count = fieldOf(g, 20); count && count->Payload.size() == 1)
      if (const Node* wCount = fieldOf(w, 20); wCount && wCount->Payload.size() == 1 && count->Payload[0] > wCount->Payload[0])
        count->Payload = wCount->Payload;
  // An IEC-104 serial port reads values it does not offer as the first choice.
  if (g.Tag == 119 && parent == 0xFFFF) {
    const auto firstChoice = [&](uint16_t tag, std::initializer_list<int> offered) {
      Node* f = fieldOf(g, tag);
      if (f && f->Payload.size() == 1 && std::find(offered.begin(), offered.end(), f->Payload[0]) == offered.end())
        f->Payload[0] = uint8_t(*offered.begin());
    };
    firstChoice(35, {1, 30});
    firstChoice(36, {1, 8, 16, 24});
    firstChoice(73, {1, 4, 8});
  }
  // A workstation record without format blocks has them made from its
  // single-byte fields, which its conversion clamps.
  if (g.Tag == 202 && parent == 100 && !fieldOf(g, 45)) takeWritten(g, w, {35, 36, 73});
  // The model pass at a firmware 1.x identity (type 21 opens at 1.3) writes the
  // older firmware's transmission types into the ТИ and ТИИ format blocks.
  if (t.oldLayout && (g.Tag == 101 || (g.Tag == 202 && parent == 100))) {
    const bool controlPoint = g.Tag == 101;
    if (Node* ti = fieldOf(g, 46); ti && ti->Payload.size() >= 4) {
      ti->Payload[1] = controlPoint ? 11 : 0;
      ti->Payload[2] = 11;
      ti->Payload[3] = controlPoint ? 0 : 11;
    }
    if (Node* tii = fieldOf(g, 107); tii && tii->Payload.size() >= 4) tii->Payload[3] = controlPoint ? 0 : 36;
  }
  // A control-point port writes its single-byte format fields from its blocks.
  if (g.Tag == 101 && parent == 0xFFFF) takeWritten(g, w, {35, 36, 73});
  if (g.Tag == 200 && parent == 0xFFFF) {
    takeWritten(g, w, {8});  // a COM board's interface: the model pass sets it from the model's board list
    if (Node* stop = fieldOf(g, 40); stop && stop->Payload.size() == 1) stop->Payload[0] &= 1;  // one or two stop bits
  }
  for (Node& f : g.Children) {
    if (f.Group) continue;
    const Node* wf = fieldOf(w, f.Tag);
    if (f.Tag == 77) canonicalStringField(f, 64);  // the place
    else if (isList(g) && f.Tag == NamesTag && wf) ownNames(f, *wf, renamingOwner(w, parent, grand));
    else if (((g.Tag == 202 && parent != 100) || g.Tag == 208) && f.Tag == 41) canonicalStringField(f, 64);
    else if (g.Tag == 202 && parent != 100 && (f.Tag == 54 || f.Tag == 59 || f.Tag == 85 || f.Tag == 92))
      canonicalStringField(f, 64);
    else if (g.Tag == 100 && (f.Tag == 53 || f.Tag == 41 || f.Tag == 34)) canonicalStringField(f, 16);
    else if (g.Tag == 0 && f.Tag == 46)  // the ТИ groups: four floats and a name each
      for (size_t at = 0; at + 81 <= f.Payload.size(); at += 81) canonicalString(f.Payload.data() + at + 16, 64);
  }
}

// Drops the read field `tag` of group g where the save writes none.
void dropWhereNotWritten(Node& g, const Node& w, uint16_t tag) {
  if (fieldOf(w, tag)) return;
  auto& c = g.Children;
  c.erase(std::remove_if(c.begin(), c.end(), [tag](const Node& f) { return !f.Group && f.Tag == tag; }), c.end());
}

void reconcile(std::vector<Node>& read, const std::vector<Node>& written, uint16_t parent, uint16_t grand,
               const Tables& t) {
  // The model pass adds the boards of the model's list, the IP port and the
  // access port where the file holds fewer of them.
  if (parent == 0xFFFF) {
    const auto countOf = [](const std::vector<Node>& nodes, uint16_t tag, size_t upTo) {
      return std::count_if(nodes.begin(), nodes.begin() + std::ptrdiff_t(std::min(upTo, nodes.size())),
                           [tag](const Node& n) { return n.Group && n.Tag == tag; });
    };
    for (size_t i = 0; i < written.size(); ++i) {
      const uint16_t tag = written[i].Tag;
      if (tag != 121 && tag != 122 && tag != 200 && tag != 100 && tag != 123) continue;
      if (countOf(read, tag, read.size()) >= countOf(written, tag, i + 1)) continue;
      read.insert(read.begin() + std::ptrdiff_t(std::min(i, read.size())), written[i]);
    }
  }
  // An own list its owner's settings call for and the file lacks is made
  // with its default names (as the rows such a list lacks are).
  for (size_t i = 0; i < written.size(); ++i) {
    const Node& w = written[i];
    if (!isList(w) || !fieldOf(w, NamesTag) || fieldOf(w, 1)) continue;
    if (i < read.size() && read[i].Group && read[i].Tag == w.Tag) continue;
    read.insert(read.begin() + std::ptrdiff_t(std::min(i, read.size())), w);
  }
  for (size_t i = 0; i < read.size() && i < written.size(); ++i) {
    Node& r = read[i];
    const Node& w = written[i];
    if (!r.Group || !w.Group || r.Tag != w.Tag) continue;
    // A port's board that the tree has not, or that a port before it took, is
    // not linked (the save warns of ports without a board).
    if (parent == 0xFFFF) dropWhereNotWritten(r, w, 30);
    reconcileFields(r, w, parent, grand, t);
    // A field its reader knows that is missing takes the item's default.
    for (const Node& f : w.Children)
      if (!f.Group && !fieldOf(r, f.Tag)) r.Children.push_back(f);
    writersOrder(r, w);
    reconcile(r.Children, w.Children, r.Tag, parent, t);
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
  t.Type = image[0x0F];
  t.Intact = parseRange(image, int(from), to, t.Top);
  return t;
}

QString Difference(const Tree& read, const Tree& written, Level level) {
  if (level == Level::Exact) return compareLevel(read.Top, written.Top, QString());
  std::vector<Node> a = read.Top;
  const Tables t{tiGroupNames(read.Top), tiGroupNames(written.Top), read.Type == 21};
  reconcile(a, written.Top, 0xFFFF, 0xFFFF, t);
  return compareLevel(a, written.Top, QString());
}

namespace {

void write(const std::vector<Node>& nodes, QByteArray& out) {
  for (const Node& n : nodes) {
    const qsizetype at = out.size();
    out.append(8, '\0');
    if (n.Group)
      write(n.Children, out);
    else
      out.append(reinterpret_cast<const char*>(n.Payload.data()), qsizetype(n.Payload.size()));
    auto* p = reinterpret_cast<uint8_t*>(out.data() + at);
    PutU16(p, n.Group ? GroupMarker : FieldMarker);
    PutU16(p + 2, n.Tag);
    PutU32(p + 4, uint32_t(out.size() - at));
  }
}

}  // namespace

QByteArray Image(const Tree& tree, const QByteArray& header) {
  QByteArray out = header.left(0x90);
  write(tree.Top, out);
  out.append(16 - out.size() % 16, '\0');
  out.append(16, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  PutU32(p + 0x1C, uint32_t(out.size()));
  uint16_t sum = 0;
  for (qsizetype i = 0; i < out.size() - 2; ++i) sum = uint16_t(sum + p[i]);
  PutU16(p + out.size() - 2, sum);
  return out;
}

QStringList SignalNames(const Tree& tree) {
  QStringList out;
  collectNames(tree.Top, out);
  return out;
}

}  // namespace records
