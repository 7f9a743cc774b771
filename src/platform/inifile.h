#pragma once
// INI files with the semantics of the Windows profile functions, stored in code
// page 1251: case-insensitive sections and keys, the first of duplicate keys
// wins, a missing file, section or key gives the default, and a rewrite keeps
// comments and the order of everything already in the file.

#include <QString>
#include <QPair>
#include <QStringList>
#include <memory>

class IniFile {
public:
  explicit IniFile(QString path = {});
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const QString& path() const { return path_; }
  void setPath(const QString& path) { path_ = path; }

  // Reads the file; false (and an empty profile) when it cannot be read.
  bool load();
  // Parses text already read into memory (code page 1251 bytes).
  void loadData(const QByteArray& bytes);
  // Writes the whole profile back through a safe replace of the file.
  bool save(QString* errorText = nullptr) const;
  QByteArray toBytes() const;

  QString readString(const QString& section, const QString& key, const QString& def = {}) const;
  // Decimal, or hexadecimal with "$" or "0x" in front; anything else gives def.
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;
  bool valueExists(const QString& section, const QString& key) const;
  bool sectionExists(const QString& section) const;

  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

  QStringList sections() const;
  QStringList keys(const QString& section) const;
  // The value of every key=value line of a section in file order, duplicate keys included.
  QStringList sectionValues(const QString& section) const;
  // Every key=value line of a section in file order, duplicate keys included.
  QList<QPair<QString, QString>> sectionLines(const QString& section) const;
  void deleteKey(const QString& section, const QString& key);
  void eraseSection(const QString& section);

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  QString path_;
};

// A profile written from scratch in one go, such as an export of tens of
// thousands of keys: the same rules as IniFile's writes (case-insensitive
// sections and keys, sections and keys in the order of their first write, a
// repeated key replaces its value) and the same bytes as IniFile writes for
// them, at a fraction of the cost per key.
class IniBuilder {
public:
  IniBuilder();
  ~IniBuilder();
  IniBuilder(const IniBuilder&) = delete;
  IniBuilder& operator=(const IniBuilder&) = delete;

  void writeString(QStringView section, QStringView key, QStringView value);
  QByteArray toBytes() const;
  // The whole file through a safe replace; what was there is not merged.
  bool save(const QString& path, QString* errorText = nullptr) const;

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
