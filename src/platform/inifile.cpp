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

  // A rewrite keeps the spelling a section or key already has in the file.
  std::string spelling(const QString& section) const {
    const std::string want = bytes(section);
    Ini::TNamesDepend names;
    ini.GetAllSections(names);
    for (const auto& e : names)
      if (!Cp1251NoCase()(e.pItem, want.c_str()) && !Cp1251NoCase()(want.c_str(), e.pItem)) return e.pItem;
    return want;
  }
  std::string spelling(const QString& section, const QString& key) const {
    const std::string want = bytes(key);
    // A lookup, not a walk: writing a section of n keys stays n log n.
    const Ini::TKeyVal* keys = ini.GetSection(bytes(section).c_str());
    if (!keys) return want;
    const auto it = keys->find(Ini::Entry(want.c_str()));
    return it == keys->end() ? want : std::string(it->first.pItem);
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
  d_->ini.SetValue(d_->spelling(section).c_str(), d_->spelling(section, key).c_str(), bytes(value).c_str(), nullptr,
                   true);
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
  QStringList out;
  const Ini::TKeyVal* lines = d_->ini.GetSection(bytes(section).c_str());
  if (!lines) return out;
  std::vector<std::pair<int, const char*>> ordered;
  ordered.reserve(lines->size());
  for (const auto& [key, value] : *lines) ordered.emplace_back(key.nOrder, value);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.reserve(qsizetype(ordered.size()));
  for (const auto& line : ordered) out << text(line.second);
  return out;
}

void IniFile::deleteKey(const QString& section, const QString& key) {
  d_->ini.Delete(bytes(section).c_str(), bytes(key).c_str(), true);
}

void IniFile::eraseSection(const QString& section) { d_->ini.Delete(bytes(section).c_str(), nullptr, true); }
