#pragma once
// A device library: a folder of INI files (code page 1251) beside the
// program. Each file holds one description of device settings and names the
// device types it serves as the keys of its section "Устройства"; other
// sections (tables, catalogues) belong to the kind of device. The files are
// read once and kept in memory for the run; every change goes to disk at
// once through a safe replace, and a change that cannot be written leaves
// memory and disk as they were.
//
// Nothing here knows a kind of device: the Modbus and the IEC 60870-5-103
// libraries are each one DeviceLibrary with writers of their own.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IniFile;

class DeviceLibrary {
public:
  struct Type {
    QString Name;
    QString FileName;  // name and extension, no folder
  };

  // "Устройства": one key (empty value) per type the file describes.
  static const QString& DevicesSection();
  // The extension of library files, ".ini".
  static const QString& Extension();

  // folder: the library's folder, with or without a trailing separator.
  explicit DeviceLibrary(QString folder);
  ~DeviceLibrary();
  DeviceLibrary(const DeviceLibrary&) = delete;
  DeviceLibrary& operator=(const DeviceLibrary&) = delete;

  // Ends with a separator.
  const QString& Folder() const { return folder_; }
  QString FilePath(const QString& fileName) const { return folder_ + fileName; }

  // Reads every "*.ini" of the folder (any letter case, hidden ones too) in
  // name order and lists their types; the last file read becomes current. A
  // missing folder gives an empty library. A file that cannot be read (a
  // FIFO, a device, too large) is left out; one read only in part is kept,
  // its types usable, and never written or deleted. Replaces whatever was
  // loaded before.
  void Load();
  bool Loaded() const { return loaded_; }
  // What the last Load left out or read only in part: a message naming the
  // file for each of the first three, one more counting the rest; empty
  // when nothing.
  QStringList LoadNotices() const;

  // --- files ---
  int FileCount() const { return int(files_.size()); }
  QStringList FileNames() const;
  // The in-memory file of that name (exact), or nullptr.
  IniFile* File(const QString& fileName) const;
  // The keys of the file's "Устройства": the types it describes.
  QStringList TypesOfFile(const QString& fileName) const;

  // --- types: in file order, then key order ---
  const std::vector<Type>& Types() const { return types_; }
  QStringList TypeNames() const;
  // Letter case ignored; when two files name a type, the first one wins.
  const Type* FindType(const QString& name) const;
  bool HasType(const QString& name) const { return FindType(name) != nullptr; }
  IniFile* TypeFile(const QString& name) const;

  // --- the current file: catalogue lookups read it, a new type copies it ---
  IniFile* Current() const { return current_; }
  // nullptr, or a file of this library.
  void SetCurrent(IniFile* file);
  // Makes the type's file current; false (and nothing changed) for an unknown type.
  bool MakeCurrent(const QString& typeName);
  // The value of key in a section of the current file, or def (also without a current file).
  QString Lookup(const QString& section, const QString& key, const QString& def) const;

  // --- names ---
  // Why a name cannot be a type (its file is the name and ".ini" in the
  // library's folder, its key a line of an INI file): the Russian reason,
  // empty when it can. Checked: empty, path separators, "..", characters
  // that Windows file names forbid, control characters, characters code page
  // 1251 cannot hold, "=", "[" and "]", a leading ";", leading or trailing
  // blanks.
  static QString NameProblem(const QString& name);
  // The whole message for a name NameProblem refuses, empty when it does not.
  static QString NameMessage(const QString& name);
  static QString FileNameFor(const QString& type) { return type + Extension(); }
  // The message that refuses writing `type` as a new type: a name problem,
  // or a file of its name that exists already (in the library or on disk),
  // which a new type never overwrites. Empty when it can be written; always
  // empty for a type the library has.
  QString NewTypeMessage(const QString& type) const;
  // "Файл  <file>  содержит описание нескольких устройств. В записи отказано.
  // Задайте другое имя.": a type whose file describes other types too is
  // never rewritten.
  static QString SeveralTypesMessage(const QString& fileName);
  // Why SaveType would refuse the type (the two messages above), empty when
  // it would write it.
  QString SaveProblem(const QString& type) const;

  // --- changes ---
  // Writes a type. A type the library has rewrites its own file (unless the
  // file describes other types too, SaveProblem); a new type
  // gets the file "<type>.ini", starting as a copy of every line of the
  // current file (empty without one). Section "Устройства" is rewritten to
  // hold the type alone, then `fill` writes the rest into the file. The file
  // is written through a safe replace and becomes current. The first write
  // makes the library's folder; one that cannot be made is named in *error.
  // A file read only in part is never rewritten, and a new type never starts
  // as a copy of one. A refused name or a failed write changes nothing in
  // memory or on disk; *error then says why.
  bool SaveType(const QString& type, const std::function<void(IniFile&)>& fill, QString* error = nullptr);
  // Deletes a type. When its file describes it alone, the file is deleted
  // from disk and from the library (no current file afterwards); else only
  // its key leaves "Устройства" and the file is written back (and becomes
  // current). On failure nothing changes; *error says why. Unknown: false,
  // no error. A file read only in part is neither rewritten nor deleted.
  bool DeleteType(const QString& type, QString* error = nullptr);

private:
  struct Entry {
    QString FileName;
    std::unique_ptr<IniFile> Ini;
  };
  int fileIndex(const QString& fileName) const;
  bool makeFolder(QString* error) const;
  void listTypes();
  void appendTypes(const Entry& e);

  QString folder_;
  bool loaded_ = false;
  std::vector<Entry> files_;
  std::vector<Type> types_;
  IniFile* current_ = nullptr;
  QStringList notices_;
};
