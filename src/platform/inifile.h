#pragma once
// INI files with the semantics of the Windows profile functions, stored in code
// page 1251: case-insensitive sections and keys, the first of duplicate keys
// wins, a missing file, section or key gives the default. A rewrite keeps
// every section the program did not write byte for byte, with the comments
// and blank lines around it, and the file's own line ends; the sections it
// wrote stand where they stood, new ones follow at the end. A profile written
// afresh has CR LF line ends and no blank lines, as the Windows profile
// functions write it.
//
// A file is read through safefile::read: a FIFO, a device or a file larger
// than MaxFileSize is never read. One that could not be read whole (see
// Status) is never written back, so what the program could not see is never
// lost.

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

  // The largest file load() reads: far more than any profile the program
  // keeps or exports.
  static constexpr qint64 MaxFileSize = qint64(16) << 20;

  enum class Status {
    Whole,    // read whole, or built in memory
    Missing,  // no such file: an empty profile, which save() may create
    InPart,   // read only as far as its text allows (a NUL byte, UTF-16, a
              // section heading without "]", a line ending in a lone CR):
              // lookups see what SimpleIni made of it
    Unread,   // not read at all: not a regular file, too large, no right to read it
  };

  const QString& path() const { return path_; }
  void setPath(const QString& path) { path_ = path; }

  // Reads the file; true when it was read whole.
  bool load();
  // Parses text already read into memory (code page 1251 bytes): Whole or InPart.
  void loadData(const QByteArray& bytes);
  Status status() const;
  // Why the profile was not read whole, in Russian and without the file's
  // name ("в нём есть нулевой байт"); empty for Whole and Missing.
  const QString& damage() const;
  // Whether save() may write the file: it was read whole, or there was none.
  bool writable() const { return status() == Status::Whole || status() == Status::Missing; }
  // The message that names the file and says why it was not read whole.
  QString damageText() const;
  // Whether the text read could have come from an INI writer: no control
  // characters but tab, CR and LF, and the first line that is neither blank
  // nor a comment opens a section. An empty text is one.
  bool looksLikeProfile() const;

  // Writes the profile back through a safe replace of the file; refused,
  // with damageText's reason, when the file was not read whole.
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
