#include "platform/inifile.h"

#include "platform/codec.h"
#include "platform/safefile.h"

#include <QDir>
// The packaged header keeps its template bodies behind this switch.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <algorithm>
#include <array>
#include <string>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Case folding of code page 1251 bytes: Latin and Cyrillic letters alike.
struct FoldTable {
  std::array<uint8_t, 256> fold{};
  FoldTable() {
    for (int b = 0; b < 256; ++b) {
      const QChar lower = cp1251::charOf(uint8_t(b)).toLower();
      const int lb = cp1251::byteOf(lower);
      fold[b] = uint8_t(lb < 0 ? b : lb);
    }
  }
};

const FoldTable& foldTable() {
  static const FoldTable t;
  return t;
}

struct Cp1251NoCase {
  bool operator()(const char* l, const char* r) const {
    const auto& f = foldTable().fold;
    for (;; ++l, ++r) {
      const uint8_t a = f[uint8_t(*l)], b = f[uint8_t(*r)];
      if (a != b || !a) return a < b;
    }
  }
};

using Ini = CSimpleIniTempl<char, Cp1251NoCase, SI_ConvertA<char>>;

std::string bytes(const QString& s) { return cp1251::encode(s).toStdString(); }
QString text(const char* s) { return s ? cp1251::decode(s, qsizetype(std::strlen(s))) : QString(); }

std::string folded(const char* bytes, size_t size) {
  const auto& f = foldTable().fold;
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = char(f[uint8_t(bytes[i])]);
  return out;
}
std::string folded(const std::string& s) { return folded(s.data(), s.size()); }

// A section's keys and values in file order (duplicate keys included).
std::vector<std::pair<const Ini::Entry*, const char*>> orderedLines(const Ini& ini, const char* section) {
  std::vector<std::pair<const Ini::Entry*, const char*>> ordered;
  const Ini::TKeyVal* lines = ini.GetSection(section);
  if (!lines) return ordered;
  ordered.reserve(lines->size());
  for (const auto& [key, value] : *lines) ordered.emplace_back(&key, value);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first->nOrder < b.first->nOrder; });
  return ordered;
}

// The lines of a profile as SimpleIni reads them: a line ends at CR LF, LF or
// a lone CR; blanks are spaces and tabs.
struct Scanner {
  enum Kind { Blank, Comment, Heading, BadHeading, Entry, Other };
  struct Line {
    size_t begin, end, next;  // end: before the line end
    Kind kind;
    std::string name, key, value;  // heading name; entry key and value, trimmed
  };

  static bool blank(char c) { return c == ' ' || c == '\t'; }

  static Line line(const std::string& s, size_t begin, size_t from) {
    Line l{begin, begin, begin, Other, {}, {}, {}};
    size_t end = from;
    while (end < s.size() && s[end] != '\n' && s[end] != '\r') ++end;
    l.end = end;
    l.next = end;
    if (end < s.size()) l.next += s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1;
    size_t i = from;
    while (i < end && blank(s[i])) ++i;
    auto trimmed = [&](size_t a, size_t b) {
      while (b > a && blank(s[b - 1])) --b;
      return s.substr(a, b - a);
    };
    if (i == end) {
      l.kind = Blank;
    } else if (s[i] == ';' || s[i] == '#') {
      l.kind = Comment;
    } else if (s[i] == '[') {
      size_t j = i + 1;
      while (j < end && blank(s[j])) ++j;
      const size_t close = s.find(']', j);
      if (j == end || close == std::string::npos || close >= end) {
        l.kind = BadHeading;
      } else {
        l.kind = Heading;
        l.name = trimmed(j, close);
      }
    } else {
      const size_t eq = s.find('=', i);
      if (eq != std::string::npos && eq < end && eq != i) {
        l.kind = Entry;
        l.key = trimmed(i, eq);
        size_t v = eq + 1;
        while (v < end && blank(s[v])) ++v;
        l.value = trimmed(v, end);
      }
    }
    return l;
  }
};

}  // namespace

struct IniFile::Impl {
  Ini ini{false, true, false};  // raw bytes, duplicate keys kept, no multi-line values

  // The text as read, and where each section stands in it: the blank and
  // comment lines that lead up to its heading, the heading, its lines. The
  // part before the first heading is the section without a name.
  struct Span {
    std::string folded;
    size_t lead, body, end;
    bool heading;
  };
  std::string original;
  std::vector<Span> spans;
  size_t epilogue = 0;  // the blank and comment lines that end the text
  std::string eol = "\r\n";
  std::unordered_set<std::string> touched;  // folded names of the sections written
  Status status = Status::Missing;
  QString damage;

  Impl() { ini.SetSpaces(false); }

  void reset(Status s, QString why = {}) {
    ini.Reset();
    original.clear();
    spans.assign(1, Span{std::string(), 0, 0, 0, false});
    epilogue = 0;
    eol = "\r\n";
    touched.clear();
    status = s;
    damage = std::move(why);
  }

  // The first of duplicate keys in file order, as the profile functions read it.
  const char* first(const QString& section, const QString& key) const {
    Ini::TNamesDepend values;
    if (!ini.GetAllValues(bytes(section).c_str(), bytes(key).c_str(), values) || values.empty())
      return nullptr;
    values.sort(Ini::Entry::LoadOrder());
    return values.front().pItem;
  }

  // A rewrite keeps the spelling a key already has in the file (sections keep theirs by themselves).
  // A lookup in the section's own map: a file of many keys stays quick to fill.
  std::string spelling(const std::string& section, const std::string& key) const {
    const Ini::TKeyVal* keys = ini.GetSection(section.c_str());
    if (!keys) return key;
    const auto it = keys->lower_bound(Ini::Entry(key.c_str()));
    return it != keys->end() && !Cp1251NoCase()(key.c_str(), it->first.pItem) ? it->first.pItem : key;
  }

  void touch(const std::string& section) { touched.insert(folded(section)); }

  // Where each section stands; why the text cannot be kept as read, or empty.
  QString scan() {
    const std::string& s = original;
    const size_t bom = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t nl = s.find_first_of("\r\n");
    if (nl != std::string::npos) eol = s[nl] == '\r' ? "\r\n" : "\n";
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> entries;
    auto section = [&](const std::string& f) -> std::vector<std::pair<std::string, std::string>>& { return entries[f]; };
    spans.assign(1, Span{std::string(), 0, std::string::npos, 0, false});
    size_t leadStart = std::string::npos;  // the blank and comment lines since the last other line
    int number = 0;
    for (size_t pos = 0; pos < s.size();) {
      const Scanner::Line l = Scanner::line(s, pos, pos == 0 ? bom : pos);
      ++number;
      // A line that ends in a lone CR could run into the line end of a
      // neighbour once a section between them is rewritten.
      if (l.next == l.end + 1 && s[l.end] == '\r')
        return QStringLiteral("строка %1 кончается одиночным символом CR").arg(number);
      switch (l.kind) {
        case Scanner::Blank:
        case Scanner::Comment:
          if (leadStart == std::string::npos) leadStart = l.begin;
          break;
        case Scanner::BadHeading:
          return QStringLiteral("в строке %1 название раздела не закрыто скобкой \"]\"").arg(number);
        case Scanner::Heading: {
          const size_t lead = leadStart == std::string::npos ? l.begin : leadStart;
          Span& last = spans.back();
          last.end = lead;
          if (last.body == std::string::npos) last.body = lead;
          spans.push_back({folded(l.name), lead, l.begin, l.begin, true});
          (void)section(spans.back().folded);
          leadStart = std::string::npos;
          break;
        }
        case Scanner::Entry:
          section(spans.back().folded).emplace_back(l.key, l.value);
          [[fallthrough]];
        case Scanner::Other:
          if (spans.back().body == std::string::npos) spans.back().body = l.begin;
          leadStart = std::string::npos;
          break;
      }
      pos = l.next;
    }
    epilogue = leadStart == std::string::npos ? s.size() : leadStart;
    spans.back().end = epilogue;
    if (spans.back().body == std::string::npos) spans.back().body = epilogue;
    if (spans.front().body == std::string::npos) spans.front().body = spans.front().end;

    // The lines as scanned must be the profile SimpleIni read, or a rewrite
    // could put a line where it does not belong.
    Ini::TNamesDepend names;
    ini.GetAllSections(names);
    size_t known = 0;
    for (const auto& name : names) {
      const auto it = entries.find(folded(name.pItem, std::strlen(name.pItem)));
      const auto lines = orderedLines(ini, name.pItem);
      bool same = it != entries.end() && it->second.size() == lines.size();
      for (size_t i = 0; same && i < lines.size(); ++i)
        same = it->second[i].first == lines[i].first->pItem && it->second[i].second == lines[i].second;
      if (!same) return QStringLiteral("его строки не удаётся разобрать однозначно");
      ++known;
    }
    if (known != entries.size()) return QStringLiteral("его строки не удаётся разобрать однозначно");
    return {};
  }

  void endLine(std::string& out) const {
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
  }

  // A section's lines as written: each key's comment, then key=value.
  void renderLines(std::string& out, const char* section) const {
    for (const auto& [key, value] : orderedLines(ini, section)) {
      if (const char* c = key->pComment) {
        for (const char* p = c; *p; ++p)
          if (*p == '\n')
            out += eol;
          else
            out += *p;
        out += eol;
      }
      out += key->pItem;
      out += '=';
      out += value;
      out += eol;
    }
  }

  std::string render() const {
    std::string out;
    out.reserve(original.size() + 64);
    Ini::TNamesDepend names;
    ini.GetAllSections(names);
    names.sort(Ini::Entry::LoadOrder());
    std::unordered_map<std::string, const char*> present;  // folded -> the name as stored
    for (const auto& n : names) present.emplace(folded(n.pItem, std::strlen(n.pItem)), n.pItem);
    std::unordered_set<std::string> placed;
    for (const Span& span : spans) {
      if (!touched.count(span.folded)) {
        out.append(original, span.lead, span.end - span.lead);
        continue;
      }
      // The lines that lead up to a heading are not the section's own.
      out.append(original, span.lead, span.body - span.lead);
      if (!placed.insert(span.folded).second) continue;  // a section met again goes with its first place
      const auto it = present.find(span.folded);
      if (it == present.end()) continue;  // erased
      if (span.heading) {
        size_t headingEnd = span.body;
        while (headingEnd < original.size() && original[headingEnd] != '\n' && original[headingEnd] != '\r') ++headingEnd;
        out.append(original, span.body, headingEnd - span.body);
        out += eol;
      }
      renderLines(out, it->second);
    }
    out.append(original, epilogue, std::string::npos);
    // The section without a name has its place above the first heading.
    std::unordered_set<std::string> inText;
    for (const Span& span : spans) inText.insert(span.folded);
    for (const auto& n : names) {
      const std::string f = folded(n.pItem, std::strlen(n.pItem));
      if (inText.count(f)) continue;
      endLine(out);
      out += '[';
      out += n.pItem;
      out += ']';
      out += eol;
      renderLines(out, n.pItem);
    }
    return out;
  }
};

IniFile::IniFile(QString path) : d_(std::make_unique<Impl>()), path_(std::move(path)) { d_->reset(Status::Missing); }
IniFile::~IniFile() = default;

bool IniFile::load() {
  safefile::ReadResult r = safefile::read(path_, MaxFileSize);
  switch (r.status) {
    case safefile::ReadStatus::Ok:
      loadData(r.data);
      return d_->status == Status::Whole;
    case safefile::ReadStatus::Missing:
      d_->reset(Status::Missing);
      return false;
    default:
      d_->reset(Status::Unread, r.reason);
      return false;
  }
}

void IniFile::loadData(const QByteArray& data) {
  d_->reset(Status::Whole);
  d_->original.assign(data.constData(), size_t(data.size()));
  QString why;
  if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
    why = QStringLiteral("он в кодировке UTF-16, а не в кодовой странице 1251");
  else if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
    why = QStringLiteral("за нулевым байтом (смещение %1) текст не читается").arg(nul);
  const SI_Error rc = d_->ini.LoadData(data.constData(), size_t(data.size()));
  if (why.isEmpty() && rc < 0) why = QStringLiteral("его текст не удаётся разобрать");
  if (why.isEmpty()) why = d_->scan();
  if (!why.isEmpty()) {
    d_->status = Status::InPart;
    d_->damage = why;
  }
}

IniFile::Status IniFile::status() const { return d_->status; }
const QString& IniFile::damage() const { return d_->damage; }

QString IniFile::damageText() const {
  if (d_->status == Status::Unread) return safefile::notReadText(path_, d_->damage);
  if (d_->status != Status::InPart) return {};
  return QStringLiteral("Файл \"%1\" прочитан не полностью: %2.").arg(QDir::toNativeSeparators(path_), d_->damage);
}

bool IniFile::looksLikeProfile() const {
  const std::string& s = d_->original;
  for (char c : s)
    if (uint8_t(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  const size_t bom = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (size_t pos = 0; pos < s.size();) {
    const Scanner::Line l = Scanner::line(s, pos, pos == 0 ? bom : pos);
    if (l.kind == Scanner::Heading) return true;
    if (l.kind != Scanner::Blank && l.kind != Scanner::Comment) return false;
    pos = l.next;
  }
  return true;
}

QByteArray IniFile::toBytes() const {
  const std::string out = d_->render();
  return QByteArray(out.data(), qsizetype(out.size()));
}

bool IniFile::save(QString* errorText) const {
  if (!writable()) {
    if (errorText)
      *errorText = QStringLiteral("Файл \"%1\" не записан: он не прочитан целиком (%2).")
                       .arg(QDir::toNativeSeparators(path_), d_->damage);
    return false;
  }
  return safefile::write(path_, toBytes(), errorText);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const char* v = d_->first(section, key);
  return v ? text(v) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  const char* v = d_->first(section, key);
  if (!v) return def;
  QString s = text(v).trimmed();
  bool ok = false;
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    s.remove(0, 1);
    base = 16;
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    s.remove(0, 2);
    base = 16;
  }
  const int n = s.toInt(&ok, base);
  return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
  return d_->first(section, key) != nullptr;
}

bool IniFile::sectionExists(const QString& section) const {
  return d_->ini.GetSectionSize(bytes(section).c_str()) >= 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const std::string s = bytes(section), k = bytes(key), v = bytes(value);
  // A key that holds this value alone already leaves the file as it is.
  bool several = false;
  if (const char* now = d_->ini.GetValue(s.c_str(), k.c_str(), nullptr, &several); now && !several && v == now)
    return;
  d_->touch(s);
  // An existing section keeps its spelling by itself; a replaced key is
  // inserted anew and takes the spelling given, so it is looked up.
  d_->ini.SetValue(s.c_str(), d_->spelling(s, k).c_str(), v.c_str(), nullptr, true);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::sections() const {
  Ini::TNamesDepend names;
  d_->ini.GetAllSections(names);
  names.sort(Ini::Entry::LoadOrder());
  QStringList out;
  for (const auto& e : names) out << text(e.pItem);
  return out;
}

QStringList IniFile::keys(const QString& section) const {
  Ini::TNamesDepend names;
  d_->ini.GetAllKeys(bytes(section).c_str(), names);
  names.sort(Ini::Entry::LoadOrder());
  QStringList out;
  for (const auto& e : names) out << text(e.pItem);
  return out;
}

QStringList IniFile::sectionValues(const QString& section) const {
  const auto ordered = orderedLines(d_->ini, bytes(section).c_str());
  QStringList out;
  out.reserve(qsizetype(ordered.size()));
  for (const auto& line : ordered) out << text(line.second);
  return out;
}

QList<QPair<QString, QString>> IniFile::sectionLines(const QString& section) const {
  const auto ordered = orderedLines(d_->ini, bytes(section).c_str());
  QList<QPair<QString, QString>> out;
  out.reserve(qsizetype(ordered.size()));
  for (const auto& [key, value] : ordered) out.append({text(key->pItem), text(value)});
  return out;
}

void IniFile::deleteKey(const QString& section, const QString& key) {
  const std::string s = bytes(section);
  if (d_->ini.Delete(s.c_str(), bytes(key).c_str(), true)) d_->touch(s);
}

void IniFile::eraseSection(const QString& section) {
  const std::string s = bytes(section);
  if (d_->ini.Delete(s.c_str(), nullptr, true)) d_->touch(s);
}

// --- IniBuilder ---------------------------------------------------------------------

// Keys and values live in one buffer, and each section finds its keys
// through a small open-addressing table of its own: a file of many short keys
// costs few allocations and its look-ups stay in the cache.
struct IniBuilder::Impl {
  struct Entry {
    size_t key, keySize, value, valueSize;
    uint64_t hash;
  };
  struct Section {
    std::string name;
    std::vector<uint32_t> entries;  // in the order of their first write
    // The key's hash in the high half (checked before the entry is touched),
    // entry + 1 in the low half; 0 is empty.
    std::vector<uint64_t> slots;
  };
  std::string text;
  std::vector<Entry> entries;
  std::vector<Section> sections;
  std::unordered_map<std::string, size_t> index;  // folded name -> section
  const uint8_t* fold = foldTable().fold.data();
  // Exports write many keys into one section in a row.
  QString lastName;
  size_t last = SIZE_MAX;

  Section& section(QStringView name) {
    if (last != SIZE_MAX && name == lastName) return sections[last];
    std::string bytes;
    cp1251::appendTo(bytes, name);
    auto [it, added] = index.try_emplace(folded(bytes.data(), bytes.size()), sections.size());
    if (added) sections.push_back({std::move(bytes), {}, {}});
    lastName = name.toString();
    last = it->second;
    return sections[last];
  }

  uint64_t hash(const char* key, size_t size) const {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ fold[uint8_t(key[i])]) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  bool sameKey(const Entry& e, const Entry& k) const {
    if (e.hash != k.hash || e.keySize != k.keySize) return false;
    for (size_t i = 0; i < k.keySize; ++i)
      if (fold[uint8_t(text[e.key + i])] != fold[uint8_t(text[k.key + i])]) return false;
    return true;
  }
  static constexpr uint64_t EntryBits = 0xFFFFFFFFu;
  static uint64_t slot(uint64_t hash, size_t entry) { return hash >> 32 << 32 | uint64_t(entry + 1); }
  // The slot of the key in s, or the empty one where it would go.
  size_t slotOf(const Section& s, const Entry& k) const {
    const size_t mask = s.slots.size() - 1;
    const uint64_t high = k.hash >> 32 << 32;
    for (size_t i = size_t(k.hash) & mask;; i = (i + 1) & mask) {
      const uint64_t x = s.slots[i];
      if (!x) return i;
      if ((x & ~EntryBits) == high && sameKey(entries[(x & EntryBits) - 1], k)) return i;
    }
  }
  void grow(Section& s) {
    std::vector<uint64_t> old(std::max<size_t>(16, s.slots.size() * 2), 0);
    old.swap(s.slots);
    const size_t mask = s.slots.size() - 1;
    for (uint64_t x : old)
      if (x) {
        size_t i = size_t(entries[(x & EntryBits) - 1].hash) & mask;
        while (s.slots[i]) i = (i + 1) & mask;
        s.slots[i] = x;
      }
  }
};

IniBuilder::IniBuilder() : d_(std::make_unique<Impl>()) {}
IniBuilder::~IniBuilder() = default;

void IniBuilder::writeString(QStringView section, QStringView key, QStringView value) {
  Impl& d = *d_;
  Impl::Section& s = d.section(section);
  const size_t k = d.text.size();
  cp1251::appendTo(d.text, key);
  const size_t v = d.text.size();
  cp1251::appendTo(d.text, value);
  const Impl::Entry e{k, v - k, v, d.text.size() - v, d.hash(d.text.data() + k, v - k)};
  if ((s.entries.size() + 1) * 2 > s.slots.size()) d.grow(s);
  const size_t slot = d.slotOf(s, e);
  if (s.slots[slot]) {
    // The key keeps its first spelling and place; only the value changes.
    Impl::Entry& old = d.entries[(s.slots[slot] & Impl::EntryBits) - 1];
    old.value = e.value;
    old.valueSize = e.valueSize;
    return;
  }
  s.slots[slot] = Impl::slot(e.hash, d.entries.size());
  s.entries.push_back(uint32_t(d.entries.size()));
  d.entries.push_back(e);
}

QByteArray IniBuilder::toBytes() const {
  // As IniFile writes a profile afresh: the section without a name first and
  // without a heading, CR LF line ends, no blank lines.
  std::vector<const Impl::Section*> order;
  order.reserve(d_->sections.size());
  for (const Impl::Section& s : d_->sections)
    if (s.name.empty())
      order.insert(order.begin(), &s);
    else
      order.push_back(&s);
  size_t size = 0;
  for (const Impl::Section* s : order) {
    size += s->name.size() + 4;
    for (uint32_t i : s->entries) size += d_->entries[i].keySize + d_->entries[i].valueSize + 3;
  }
  const char* text = d_->text.data();
  std::string out;
  out.reserve(size);
  for (const Impl::Section* s : order) {
    if (!s->name.empty()) {
      out += '[';
      out += s->name;
      out += "]\r\n";
    }
    for (uint32_t i : s->entries) {
      const Impl::Entry& e = d_->entries[i];
      out.append(text + e.key, e.keySize);
      out += '=';
      out.append(text + e.value, e.valueSize);
      out += "\r\n";
    }
  }
  return QByteArray(out.data(), qsizetype(out.size()));
}

bool IniBuilder::save(const QString& path, QString* errorText) const {
  return safefile::write(path, toBytes(), errorText);
}
