#include "shell/transfers.h"

#include "link/crc32.h"
#include "model/image.h"
#include "model/storage.h"
#include "platform/safefile.h"
#include "shell/app_context.h"
#include "shell/controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

// Marks the controller busy for one command; a second command is refused.
// The link's openings within it are one command to the link.
class Claim {
public:
  explicit Claim(AppContext& app) : app_(app), ok_(!app.ControllerBusy) {
    if (!ok_) return;
    app_.ControllerBusy = true;
    app_.link.BeginCommand();
  }
  // Runs on each way out of a command. A refused claim must leave the flag and the link alone:
  // they belong to the command still running.
  ~Claim() {
    if (!ok_) return;
    app_.link.EndCommand();
    app_.ControllerBusy = false;
  }
  bool ok() const { return ok_; }

private:
  AppContext& app_;
  bool ok_;
};

// Rounds up: 300 bytes give (300 + 127) / 128 = 3 segments, 0 bytes give none.
int segmentsOf(int size) { return (size + Transfers::Segment - 1) / Transfers::Segment; }

QString busyText() {
  return QStringLiteral("Идёт обмен с контроллером. Дождитесь его окончания.");
}

}  // namespace

Transfers::Transfers(AppContext& app, std::function<bool()> login) : app_(app), login_(std::move(login)) {}

void Transfers::progress(int position, int maximum) {
  app_.tree.setProgress(maximum > 0 ? position * 100 / maximum : 0);
}

// Handling events here lets the user start another command; the caller's Claim makes that one end
// as Busy.
void Transfers::settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < SettlingMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// True means the link is open and the caller must close it on each way out. With ReportLinkErrors
// off a failure shows no box.
bool Transfers::openLink() {
  ControllerLink& link = app_.link;
  if (link.OpenControllerLink()) return true;
  if (link.ReportLinkErrors) {
    QString text = QStringLiteral("Ошибка при инициализации порта");
    if (!link.OpenError().isEmpty()) text += QStringLiteral("\r\n") + link.OpenError();
    app_.model.boxes.ShowError(text);
  }
  return false;
}

QString Transfers::addressSuffix() const {
  const LinkSettings& s = app_.link.Settings();
  if (s.LinkMode != 1) return {};
  return QStringLiteral(" c IP адресом \r\r") + IPAddrToStr(s.DestIP);
}

// The cut can take the extension with it: "LongProgram.bin" becomes "LongProgram.".
QString Transfers::ControllerNameOf(const QString& path) { return QFileInfo(path).fileName().left(12); }

// Asks for the identity first and, when no answer comes, looks for the two configuration files by
// name. model.Ident is written in the last step, after the version limit has been passed, so the
// earlier exits leave it unchanged.
QString Transfers::DetectController() {
  ControllerLink& link = app_.link;
  // A link that does not open says why: that is not a missing controller.
  if (!openLink()) return {};
  // A probe may well fail here without being an error for the user. The flag must be on again
  // before the method returns, as openLink depends on it.
  link.ReportLinkErrors = false;
  progress(0, 3);
  link.LinkFileName.clear();
  ControllerIdent found;
  QString name;
  const bool answered = link.ReadIdentity(found);
  if (answered) {
    // Only a known type names a file; any other, 0 included, is no Velto controller.
    if (found.Type == 18 || found.Type == 25)
      name = QString::fromLatin1(ConfigFile18);
    else if (found.Type == 21)
      name = QString::fromLatin1(ConfigFile21);
  } else {
    // Drops whatever a failed ReadIdentity left in the structure.
    found = ControllerIdent{};
    progress(1, 3);
    link.LinkFileName = QString::fromLatin1(ConfigFile21);
    if (link.FindControllerFile(1)) {
      name = link.LinkFileName;
    } else {
      progress(2, 3);
      link.LinkFileName = QString::fromLatin1(ConfigFile18);
      if (link.FindControllerFile(1)) name = link.LinkFileName;
    }
  }
  link.ReportLinkErrors = true;
  link.CloseControllerLink();
  progress(0, 1);
  if (name.isEmpty()) {
    app_.model.boxes.ShowError(QStringLiteral("Контроллер ВЕЛТО не найден"));
    return {};
  }
  if (!answered) {
    // No identity: a controller with firmware 1.x, known by its file.
    const bool pm = name == QLatin1String(ConfigFile21);
    // Major 1 has effects elsewhere: GatingFor and EffectiveFrameClass choose the fields and
    // frames for old firmware by it.
    found.Type = pm ? 21 : 18;
    found.Major = 1;
    found.Minor = pm ? 3 : 26;
    found.Letter = ' ';
    found.Year = 2023;
    found.ModelName = pm ? QStringLiteral("ВЕЛТО-3307ПМ ") : QStringLiteral("ВЕЛТО-3307 ");
  }
  const uint32_t limit = models::VersionLimit(found.Type);
  // A limit of 0 means that this type has none.
  if (limit && found.Packed() > limit) {
    app_.model.boxes.ShowError(QStringLiteral("Обновите программу \"Конфигуратор ВЕЛТО\"."));
    return {};
  }
  app_.model.Ident = found;
  return name;
}

bool Transfers::ReadFile(int& size, const QString& name) {
  ControllerLink& link = app_.link;
  Boxes& boxes = app_.model.boxes;
  size = 0;
  link.FlushControllerArp();
  progress(1, 2);
  QCoreApplication::processEvents();
  if (!link.LoggedIn && !(login_ && login_())) return false;
  if (!openLink()) return false;
  link.LinkFileName = name;
  settle();
  uint32_t stored = 0;
  if (!link.FindControllerFile(1, &stored)) {
    boxes.ShowError(QStringLiteral("Ошибка поиска файла"));
    link.CloseControllerLink();
    return false;
  }
  if (stored > uint32_t(ImageBuffer::Capacity)) {
    boxes.ShowError(QStringLiteral("Файл \"%1\" в контроллере больше допустимых %2 байт: чтение отменено.")
                        .arg(name)
                        .arg(ImageBuffer::Capacity));
    link.CloseControllerLink();
    return false;
  }
  link.TransferSize = stored;
  const int segments = segmentsOf(int(stored));
  for (int i = 0; i < segments; ++i) {
    link.SegmentOffset = uint32_t(i * Segment);
    link.SegmentSize = Segment;
    const std::span<uint8_t> dest(app_.model.image.data() + link.SegmentOffset,
                                  size_t(ImageBuffer::Capacity) - link.SegmentOffset);
    if (!link.ReadFileSegment(dest) || link.LastStatus != 0) {
      link.CloseControllerLink();
      progress(0, 1);
      return false;
    }
    progress(i + 2, segments + 1);
  }
  const bool sure = link.ConfirmFileRead();
  link.CloseControllerLink();
  progress(0, 1);
  if (!sure) return false;
  size = int(stored);
  return true;
}

Transfers::Result Transfers::WriteFile(int size, const QString& name) {
  ControllerLink& link = app_.link;
  Boxes& boxes = app_.model.boxes;
  // No segment would go out and the controller would keep its old file.
  if (size <= 0) {
    boxes.ShowError(QStringLiteral("Файл \"%1\" пуст: в контроллер он не записывается.").arg(name));
    return Result::Failed;
  }
  link.FlushControllerArp();
  progress(0, 1);
  QCoreApplication::processEvents();
  const QString question =
      QStringLiteral("Записать в RTU") + addressSuffix() + QStringLiteral("\r\r размер файла = %1").arg(size);
  if (boxes.AskYesNo(question) != mrOk) return Result::Declined;
  if (!link.LoggedIn && !(login_ && login_())) return Result::Cancelled;
  if (!openLink()) return Result::Failed;
  settle();
  const uint32_t crc = CalcCrc32(size, app_.model.image.data());
  link.LinkFileName = name;
  link.TransferSize = uint32_t(size);
  const int segments = segmentsOf(size);
  progress(1, segments + 1);
  for (int i = 0; i < segments; ++i) {
    link.SegmentOffset = uint32_t(i * Segment);
    const int rest = size - i * Segment;
    link.SegmentSize = uint8_t(std::min(rest, Segment));
    const std::span<const uint8_t> source(app_.model.image.data() + link.SegmentOffset, link.SegmentSize);
    if (!link.WriteFileSegment(source, crc)) {
      link.CloseControllerLink();
      if (link.LastStatus == 1234) link.LoggedIn = false;
      progress(0, 1);
      return Result::Failed;
    }
    progress(i + 2, segments + 1);
  }
  const bool sure = link.ConfirmFileWrite();
  link.CloseControllerLink();
  progress(0, 1);
  return sure ? Result::Done : Result::Failed;
}

Transfers::Result Transfers::ReadConf() {
  Claim claim(app_);
  if (!claim.ok()) {
    app_.model.boxes.ShowError(busyText());
    return Result::Busy;
  }
  // The identity found is kept apart until the configuration has loaded, so a
  // failed read leaves the configuration and its identity as they were.
  const ControllerIdent before = app_.model.Ident;
  const QString name = DetectController();
  ControllerFileName = name;
  if (name.isEmpty()) return Result::Failed;
  const ControllerIdent found = app_.model.Ident;
  // Put back before ReadFile, which runs the event loop: until the parse the tree still holds the
  // old configuration and needs the identity that goes with it.
  app_.model.Ident = before;
  int size = 0;
  if (!ReadFile(size, name)) return Result::Failed;
  app_.configRoot.UseModelIdentity = false;
  app_.model.Ident = found;
  // The image keeps its own controller type, as it does when a file is
  // opened; writing it back to a controller of another type is refused.
  const bool parsed = ParseImage(app_.model, app_.configRoot, size, name);
  // Set again before the result is looked at, so a failed parse leaves it on as well.
  app_.configRoot.UseModelIdentity = true;
  if (!parsed) {
    app_.model.Ident = before;
    return Result::Failed;
  }
  return Result::Done;
}

Transfers::Result Transfers::WriteConf() {
  Claim claim(app_);
  if (!claim.ok()) {
    app_.model.boxes.ShowError(busyText());
    return Result::Busy;
  }
  Boxes& boxes = app_.model.boxes;
  const QString name = DetectController();
  ControllerFileName = name;
  if (name.isEmpty()) return Result::Failed;
  TController* c = app_.tree.Controller();
  // DetectController has just set model.Ident, so this is the type of the connected controller, to
  // be held against the one in the tree.
  const uint8_t type = app_.model.Ident.Type;
  if (!c || !c->SupportedTypes.test(type)) {
    boxes.ShowError(QStringLiteral("Не совместимый тип контроллера"));
    return Result::Failed;
  }
  // An image of one controller type must not go to a controller of another.
  if (c->ControllerType != type) {
    const ControllerIdent* mine = models::ModelIdentity(c->ControllerType);
    const ControllerIdent* theirs = models::ModelIdentity(type);
    boxes.ShowError(QStringLiteral("Конфигурация составлена для контроллера %1, а подключён %2. Запись отменена.")
                        .arg(mine ? mine->ModelName : QString::number(c->ControllerType),
                             theirs ? theirs->ModelName : QString::number(type)));
    return Result::Failed;
  }
  // Built after the detection, because the header name depends on the controller's file name.
  // WriteFile then takes the length from ConfigImageSize.
  if (!BuildImage(app_.model, app_.configRoot, HeaderFileName(DiskFileName, name))) return Result::Failed;
  return WriteFile(app_.model.ConfigImageSize, name);
}

Transfers::Result Transfers::writeLocalFile(const QString& path, const QString& name) {
  Claim claim(app_);
  if (!claim.ok()) {
    app_.model.boxes.ShowError(busyText());
    return Result::Busy;
  }
  ControllerFileName = name;
  const int size = ReadImageFile(app_.model, path, ImageBuffer::Capacity);
  if (size < 0) return Result::Failed;
  // The user knows the file by the name chosen, not by the controller's.
  if (size == 0) {
    app_.model.boxes.ShowError(
        QStringLiteral("Файл \"%1\" пуст: в контроллер он не записывается.").arg(QDir::toNativeSeparators(path)));
    return Result::Failed;
  }
  return WriteFile(size, name);
}

// The name is compared after its cut to 12 characters and without regard to case:
// "Password.ini.bak" becomes "Password.ini" and is refused.
Transfers::Result Transfers::WriteProg(const QString& path) {
  const QString name = ControllerNameOf(path);
  for (const char* reserved : {ConfigFile18, ConfigFile21, AutomationFile, KeyFile}) {
    if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) {
      app_.model.boxes.ShowError(
          QStringLiteral("Файл \"%1\" не может быть программой: так называется служебный файл контроллера.")
              .arg(name));
      return Result::Failed;
    }
  }
  return writeLocalFile(path, name);
}

Transfers::Result Transfers::WritePswrd(const QString& path) { return writeLocalFile(path, QString::fromLatin1(KeyFile)); }

Transfers::Result Transfers::WriteAuto(const QString& path) {
  return writeLocalFile(path, QString::fromLatin1(AutomationFile));
}

Transfers::Result Transfers::ReadAuto(const QString& path) {
  Claim claim(app_);
  if (!claim.ok()) {
    app_.model.boxes.ShowError(busyText());
    return Result::Busy;
  }
  Boxes& boxes = app_.model.boxes;
  ControllerFileName = QString::fromLatin1(AutomationFile);
  int size = 0;
  if (!ReadFile(size, ControllerFileName)) return Result::Failed;
  const QFileInfo local(path);
  // An empty controller file counts as a successful read of no segments. The user is therefore
  // asked before it replaces a local file that has contents.
  if (size == 0 && local.exists() && local.size() > 0 &&
      boxes.AskYesNo(QStringLiteral("Файл автоматики в контроллере пуст.\rЗаменить им файл \"%1\"?")
                         .arg(QDir::toNativeSeparators(path))) != mrOk)
    return Result::Declined;
  QString error;
  const QByteArray bytes(reinterpret_cast<const char*>(app_.model.image.data()), size);
  if (!safefile::write(path, bytes, &error)) {
    boxes.ShowError(error);
    return Result::Failed;
  }
  return Result::Done;
}

Transfers::Result Transfers::Reboot() {
  Claim claim(app_);
  if (!claim.ok()) {
    app_.model.boxes.ShowError(busyText());
    return Result::Busy;
  }
  if (app_.model.boxes.AskYesNo(QStringLiteral("Перезапустить RTU") + addressSuffix()) != mrOk) return Result::Declined;
  if (!openLink()) return Result::Failed;
  // Done says that the request went out, not that the controller is running again.
  const bool sent = app_.link.RebootController();
  app_.link.CloseControllerLink();
  return sent ? Result::Done : Result::Failed;
}

Transfers::Result Transfers::SetTime() {
  Claim claim(app_);
  if (!claim.ok()) {
    app_.model.boxes.ShowError(busyText());
    return Result::Busy;
  }
  if (!openLink()) return Result::Failed;
  const bool ok = app_.link.SetControllerTime();
  // Closed before the error box, so that the link is not held while the box waits.
  app_.link.CloseControllerLink();
  if (!ok) {
    app_.model.boxes.ShowError(QStringLiteral("Ошибка установки времени"));
    return Result::Failed;
  }
  return Result::Done;
}
