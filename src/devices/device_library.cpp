/*
 * Keeps the INI files of one folder in memory and offers the device types named by the keys of
 * their devices section. Load fills files_, and types_ is derived from it, so a change to those
 * keys or to the file list must refresh types_ too. current_ points at a file owned by files_; it
 * answers Lookup and gives a new type its starting text. SaveType and DeleteType check first and
 * write afterwards, and a known file whose writing fails gets its former text back in memory.
 */
#include "devices/device_library.h"

#include "platform/codec.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Type names differing only in case are one type, whereas fileIndex compares file names exactly.
bool sameType(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString quoted(QChar c) { return QStringLiteral("\"%1\"").arg(c); }

}  // namespace

const QString& DeviceLibrary::DevicesSection() {
  static const QString s = QStringLiteral("Устройства");
  return s;
}

const QString& DeviceLibrary::Extension() {
  static const QString s = QStringLiteral(".ini");
  return s;
}

// An empty folder stays empty, since a lone slash would name the root directory.
DeviceLibrary::DeviceLibrary(QString folder) : folder_(std::move(folder)) {
  if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/')) && !folder_.endsWith(QLatin1Char('\\')))
    folder_ += QLatin1Char('/');
}

DeviceLibrary::~DeviceLibrary() = default;

// Destroys the files held so far, so pointers obtained earlier from File, TypeFile or FindType are
// invalid afterwards.
void DeviceLibrary::Load() {
  files_.clear();
  types_.clear();
  current_ = nullptr;
  notices_.clear();
  loaded_ = true;
  const QDir dir(folder_);
  // Sorting by name fixes the order of types_, and with it which file wins when two describe the
  // same type.
  const QStringList names = dir.entryList({QStringLiteral("*") + Extension()},
                                          QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  files_.reserve(size_t(names.size()));
  for (const QString& name : names) {
    auto ini = std::make_unique<IniFile>(FilePath(name));
    ini->load();
    switch (ini->status()) {
      case IniFile::Status::Whole:
        break;
      case IniFile::Status::Missing:  // gone since the folder was listed
        continue;
      case IniFile::Status::InPart:
        // Its types are there to be used; the file is never written.
        notices_ << ini->damageText() + QStringLiteral(" Программа не будет его перезаписывать.");
        break;
      case IniFile::Status::Unread:
        notices_ << ini->damageText();
        continue;
    }
    // The last file kept ends up current: with a.ini and b.ini read and c.ini unread, that is
    // b.ini. The pointer survives growth of files_, because only the unique_ptr moves, not the
    // file.
    current_ = ini.get();
    files_.push_back({name, std::move(ini)});
  }
  listTypes();
}

QStringList DeviceLibrary::LoadNotices() const {
  // One short message a file: the error box is small.
  constexpr int Shown = 3;
  // Five notices, for example, give the first three and a line saying that 2 more files were not
  // read whole.
  QStringList out = notices_.mid(0, Shown);
  if (notices_.size() > Shown)
    out << QStringLiteral("Ещё %1 файл(ов) библиотеки \"%2\" не прочитаны целиком.")
               .arg(notices_.size() - Shown)
               .arg(QDir::toNativeSeparators(QDir::cleanPath(folder_)));
  return out;
}

QStringList DeviceLibrary::FileNames() const {
  QStringList out;
  out.reserve(qsizetype(files_.size()));
  for (const Entry& e : files_) out << e.FileName;
  return out;
}

int DeviceLibrary::fileIndex(const QString& fileName) const {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].FileName == fileName) return int(i);
  return -1;
}

IniFile* DeviceLibrary::File(const QString& fileName) const {
  const int i = fileIndex(fileName);
  return i < 0 ? nullptr : files_[size_t(i)].Ini.get();
}

QStringList DeviceLibrary::TypesOfFile(const QString& fileName) const {
  const IniFile* f = File(fileName);
  return f ? f->keys(DevicesSection()) : QStringList();
}

void DeviceLibrary::appendTypes(const Entry& e) {
  for (const QString& key : e.Ini->keys(DevicesSection())) types_.push_back({key, e.FileName});
}

void DeviceLibrary::listTypes() {
  types_.clear();
  for (const Entry& e : files_) appendTypes(e);
}

QStringList DeviceLibrary::TypeNames() const {
  QStringList out;
  out.reserve(qsizetype(types_.size()));
  for (const Type& t : types_) out << t.Name;
  return out;
}

// The first match in file order wins. The result points into types_, so it must not be used after
// listTypes or appendTypes.
const DeviceLibrary::Type* DeviceLibrary::FindType(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (const Type& t : types_)
    if (sameType(t.Name, name)) return &t;
  return nullptr;
}

IniFile* DeviceLibrary::TypeFile(const QString& name) const {
  const Type* t = FindType(name);
  return t ? File(t->FileName) : nullptr;
}

// Null clears the choice; a file the library does not own is ignored and the current one stays.
void DeviceLibrary::SetCurrent(IniFile* file) {
  if (!file) {
    current_ = nullptr;
    return;
  }
  for (const Entry& e : files_)
    if (e.Ini.get() == file) current_ = file;
}

// An unknown type leaves the current file as it was.
bool DeviceLibrary::MakeCurrent(const QString& typeName) {
  IniFile* f = TypeFile(typeName);
  if (!f) return false;
  current_ = f;
  return true;
}

QString DeviceLibrary::Lookup(const QString& section, const QString& key, const QString& def) const {
  return current_ ? current_->readString(section, key, def) : def;
}

// Returns the reason as a phrase that NameMessage puts after its colon, or an empty string for a
// usable name. The first failing check decides the reason: "..\a" is reported for its separator,
// not for the two dots.
QString DeviceLibrary::NameProblem(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("имя пустое");
  // The category test also catches U+0080 to U+009F, which the two comparisons miss.
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
      return QStringLiteral("в нём есть управляющий символ");
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
      return QStringLiteral("в нём есть разделитель папок %1").arg(quoted(c));
  if (name.contains(QLatin1String(".."))) return QStringLiteral("в нём есть \"..\"");
  for (QChar c : name)
    if (QStringLiteral("<>:\"|?*").contains(c))
      return QStringLiteral("в нём есть символ %1, недопустимый в имени файла").arg(quoted(c));
  // The name is written as an INI key, where "=" would end it early and brackets mark a section.
  for (QChar c : name)
    if (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']'))
      return QStringLiteral("в нём есть символ %1, недопустимый в ключе INI-файла").arg(quoted(c));
  for (QChar c : name)
    if (!cp1251::canEncode(c))
      return QStringLiteral("в нём есть символ %1, которого нет в кодовой странице 1251").arg(quoted(c));
  if (name.startsWith(QLatin1Char(';'))) return QStringLiteral("оно начинается с \";\"");
  // front() and back() need a non-empty name, which the first check guarantees.
  if (name.front().isSpace() || name.back().isSpace())
    return QStringLiteral("оно начинается или кончается пробелом");
  return {};
}

QString DeviceLibrary::NameMessage(const QString& name) {
  const QString why = NameProblem(name);
  if (why.isEmpty()) return {};
  // Both texts go into one arg call, so a "%2" inside the name is not taken for a placeholder.
  return QStringLiteral("Имя \"%1\" нельзя дать типу устройства: %2. В записи отказано. Задайте другое имя.")
      .arg(name.size() > 64 ? name.left(64) : name, why);
}

// A known type gives no message here, as saving it rewrites its own file instead of making one.
QString DeviceLibrary::NewTypeMessage(const QString& type) const {
  if (FindType(type)) return {};
  if (QString m = NameMessage(type); !m.isEmpty()) return m;
  const QString file = FileNameFor(type);
  // exists() follows links and is false for one whose target is gone, so links are tested
  // separately.
  if (File(file) || QFileInfo::exists(FilePath(file)) || QFileInfo(FilePath(file)).isSymLink())
    return QStringLiteral("Файл  %1  уже есть в библиотеке, новый тип его не заменит. В записи отказано. "
                          "Задайте другое имя.")
        .arg(file);
  return {};
}

QString DeviceLibrary::SeveralTypesMessage(const QString& fileName) {
  return QStringLiteral("Файл  %1  содержит описание нескольких устройств. В записи отказано. Задайте другое имя.")
      .arg(fileName);
}

// A known type may be saved only if its file describes no other, because SaveType erases the whole
// devices section and would drop the rest.
QString DeviceLibrary::SaveProblem(const QString& type) const {
  const Type* known = FindType(type);
  if (!known) return NewTypeMessage(type);
  if (TypesOfFile(known->FileName).size() > 1) return SeveralTypesMessage(known->FileName);
  return {};
}

bool DeviceLibrary::makeFolder(QString* error) const {
  // mkpath also succeeds when the folder is already there.
  if (QDir().mkpath(folder_)) return true;
  if (error) {
    const QFileInfo info(QDir::cleanPath(folder_));
    *error = QStringLiteral("Папка \"%1\" не создана: %2. Тип устройства не записан.")
                 .arg(QDir::toNativeSeparators(QDir::cleanPath(folder_)),
                      info.exists() && !info.isDir() ? QStringLiteral("на её месте файл")
                                                     : QStringLiteral("нет прав на запись в папку над ней"));
  }
  return false;
}

// Rewrites the file of a known type, or starts a new file from a copy of the current one. On
// success the written file becomes current.
bool DeviceLibrary::SaveType(const QString& type, const std::function<void(IniFile&)>& fill, QString* error) {
  if (const QString problem = SaveProblem(type); !problem.isEmpty()) {
    if (error) *error = problem;
    return false;
  }
  // The first type of a fresh install finds no folder yet.
  if (!makeFolder(error)) return false;
  auto write = [&](IniFile& f) {
    // Leaves the saved type as the only one listed. A copy of a file listing A and B, saved as C,
    // would otherwise describe all three.
    f.eraseSection(DevicesSection());
    f.writeString(DevicesSection(), type, QString());
    if (fill) fill(f);
    return f.save(error);
  };
  if (const Type* known = FindType(type)) {
    IniFile* f = File(known->FileName);
    // fill and the section change alter the file in memory before save can fail, so its text is
    // kept for going back.
    const QByteArray before = f->toBytes();
    if (!write(*f)) {
      f->loadData(before);
      return false;
    }
    current_ = f;
    // The key now has the caller's spelling, which may differ in case from the listed one.
    listTypes();
    return true;
  }
  // A copy of a file read in part would lose what was not read.
  if (current_ && !current_->writable()) {
    if (error)
      *error = current_->damageText() + QStringLiteral(" Новый тип не может начаться с его копии. В записи отказано.");
    return false;
  }
  const QString fileName = FileNameFor(type);
  auto ini = std::make_unique<IniFile>(FilePath(fileName));
  if (current_) ini->loadData(current_->toBytes());
  // On failure the new object is simply dropped; files_, types_ and current_ have not been touched
  // yet.
  if (!write(*ini)) return false;
  // Taken before the move, which leaves ini null.
  current_ = ini.get();
  files_.push_back({fileName, std::move(ini)});
  // The new file stands last, out of name order, until the next Load.
  appendTypes(files_.back());
  return true;
}

// Removes the whole file when it describes no other type, else just the type's key. An unknown
// type returns false without setting error.
bool DeviceLibrary::DeleteType(const QString& type, QString* error) {
  const Type* t = FindType(type);
  if (!t) return false;
  const int i = fileIndex(t->FileName);
  if (i < 0) return false;
  IniFile* f = files_[size_t(i)].Ini.get();
  const QStringList described = f->keys(DevicesSection());
  const bool alone = described.size() <= 1;
  if (alone) {
    // What was not read of it may describe other types.
    if (!f->writable()) {
      if (error) *error = f->damageText() + QStringLiteral(" Удалять его программа не будет.");
      return false;
    }
    const QString path = FilePath(t->FileName);
    const QFileInfo info(path);
    // Already gone from disk: the library only forgets it.
    if (info.exists() || info.isSymLink()) {
      QFile file(path);
      if (info.isDir() || !file.remove()) {
        if (error)
          *error = QStringLiteral("Файл \"%1\" не удалён: %2.")
                       .arg(QDir::toNativeSeparators(path), info.isDir() ? QStringLiteral("на его месте папка")
                                                                         : QStringLiteral("нет прав на удаление"));
        return false;
      }
    }
    // t still points into types_ here, but not once listTypes has run.
    files_.erase(files_.begin() + i);
    // The erased file may have been the current one. The choice is cleared even if it was another.
    current_ = nullptr;
    listTypes();
    return true;
  }
  const QByteArray before = f->toBytes();
  // Uses the listed name, spelled as in the file, since type may differ from it in case.
  f->deleteKey(DevicesSection(), t->Name);
  if (!f->save(error)) {
    f->loadData(before);
    return false;
  }
  current_ = f;
  listTypes();
  return true;
}
