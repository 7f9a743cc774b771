#include "platform/inifile.h"

#include "platform/codec.h"
#include "platform/safefile.h"

#include <QFile>
// The packaged header keeps its template bodies behind this switch.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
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

}  // namespace

struct IniFile::Impl {
  Ini ini{false, true, false};  // raw bytes, duplicate keys kept, no multi-line values

  Impl() { ini.SetSpaces(false); }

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
};

IniFile::IniFile(QString path) : d_(std::make_unique<Impl>()), path_(std::move(path)) {}
IniFile::~IniFile() = default;

bool IniFile::load() {
  d_->ini.Reset();
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return false;
  loadData(f.readAll());
  return true;
}

void IniFile::loadData(const QByteArray& data) {
  d_->ini.Reset();
  d_->ini.LoadData(data.constData(), size_t(data.size()));
}

QByteArray IniFile::toBytes() const {
  std::string out;
  d_->ini.Save(out, false);
  return QByteArray::fromStdString(out);
}

bool IniFile::save(QString* errorText) const { return safefile::write(path_, toBytes(), errorText); }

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
  // An existing section keeps its spelling by itself; a replaced key is
  // inserted anew and takes the spelling given, so it is looked up.
  const std::string s = bytes(section);
  d_->ini.SetValue(s.c_str(), d_->spelling(s, bytes(key)).c_str(), bytes(value).c_str(), nullptr, true);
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

namespace {

// A section's keys and values in file order (duplicate keys included).
std::vector<std::pair<const Ini::Entry*, const char*>> orderedLines(const Ini& ini, const std::string& section) {
  std::vector<std::pair<const Ini::Entry*, const char*>> ordered;
  const Ini::TKeyVal* lines = ini.GetSection(section.c_str());
  if (!lines) return ordered;
  ordered.reserve(lines->size());
  for (const auto& [key, value] : *lines) ordered.emplace_back(&key, value);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first->nOrder < b.first->nOrder; });
  return ordered;
}

}  // namespace

QStringList IniFile::sectionValues(const QString& section) const {
  const auto ordered = orderedLines(d_->ini, bytes(section));
  QStringList out;
  out.reserve(qsizetype(ordered.size()));
  for (const auto& line : ordered) out << text(line.second);
  return out;
}

QList<QPair<QString, QString>> IniFile::sectionLines(const QString& section) const {
  const auto ordered = orderedLines(d_->ini, bytes(section));
  QList<QPair<QString, QString>> out;
  out.reserve(qsizetype(ordered.size()));
  for (const auto& [key, value] : ordered) out.append({text(key->pItem), text(value)});
  return out;
}

void IniFile::deleteKey(const QString& section, const QString& key) {
  d_->ini.Delete(bytes(section).c_str(), bytes(key).c_str(), true);
}

void IniFile::eraseSection(const QString& section) { d_->ini.Delete(bytes(section).c_str(), nullptr, true); }

// --- IniBuilder ---------------------------------------------------------------------

namespace {

std::string folded(const char* bytes, size_t size) {
  const auto& f = foldTable().fold;
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = char(f[uint8_t(bytes[i])]);
  return out;
}

}  // namespace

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
  // As SimpleIni writes a profile: the section without a name first and
  // without a heading, a blank line pair between sections.
  std::vector<const Impl::Section*> order;
  order.reserve(d_->sections.size());
  for (const Impl::Section& s : d_->sections)
    if (s.name.empty())
      order.insert(order.begin(), &s);
    else
      order.push_back(&s);
  size_t size = 0;
  for (const Impl::Section* s : order) {
    size += s->name.size() + 8;
    for (uint32_t i : s->entries) size += d_->entries[i].keySize + d_->entries[i].valueSize + 3;
  }
  const char* text = d_->text.data();
  std::string out;
  out.reserve(size);
  bool needNewLine = false;
  for (const Impl::Section* s : order) {
    if (needNewLine) out += SI_NEWLINE_A SI_NEWLINE_A;
    if (!s->name.empty()) {
      out += '[';
      out += s->name;
      out += "]" SI_NEWLINE_A;
    }
    for (uint32_t i : s->entries) {
      const Impl::Entry& e = d_->entries[i];
      out.append(text + e.key, e.keySize);
      out += '=';
      out.append(text + e.value, e.valueSize);
      out += SI_NEWLINE_A;
    }
    needNewLine = true;
  }
  return QByteArray(out.data(), qsizetype(out.size()));
}

bool IniBuilder::save(const QString& path, QString* errorText) const {
  return safefile::write(path, toBytes(), errorText);
}
