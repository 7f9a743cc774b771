#include "shell/main_commands.h"

#include "model/context.h"
#include "shell/app_context.h"
#include "shell/controller.h"

namespace {

const QString CfgFilter = QStringLiteral("Файлы конфигурации|*.cfg|Все файлы  (*.*)|*.*");

}  // namespace

const QString SkippedPartNotice =
    QStringLiteral("Файл загружен не полностью. Чтобы не записать поверх него неполную конфигурацию, "
                   "при сохранении будет запрошено имя файла.");

const FileDialogSpec& DialogSpec(FileDialogId id) {
  // The configuration dialogs have no title of their own: they show the
  // platform's usual one.
  static const FileDialogSpec specs[] = {
      {QStringLiteral("OpenDialog1"), QStringLiteral("Открыть"), CfgFilter, QStringLiteral("cfg"), false},
      {QStringLiteral("SaveDialog1"), QStringLiteral("Сохранить как"), CfgFilter, QStringLiteral("cfg"), true},
      {QStringLiteral("OpenDialog2"), QStringLiteral("Выбор файла автоматики"),
       QStringLiteral("Файлы автоматики (*.shm)|*.shm|Все файлы (*.*)|*.*"), QString(), false},
      {QStringLiteral("SaveDialog2"), QStringLiteral("Выбор файла автоматики"),
       QStringLiteral("Файлы автоматики (*.shm)|*.shm|Все файлы  (*.*)|*.*"), QString(), true},
      {QStringLiteral("OpenDialog3"), QStringLiteral("Выбор файла контроллера"),
       QStringLiteral("Исполняемые файлы (*.bin)|*.bin|Все файлы (*.*)|*.*"), QString(), false},
      {QStringLiteral("OpenDialog4"), QStringLiteral("Выбор файла паролей"),
       QStringLiteral("Файл паролей (*.ini)|*.ini|Все файлы (*.*)|*.*"), QString(), false},
  };
  return specs[int(id)];
}

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return out;
}

MainCommands::MainCommands(AppContext& app, IFileDialogs& dialogs) : app_(app), dialogs_(&dialogs) {}

void MainCommands::LoadSettings() {
  // A missing file leaves every default; one not read whole gives what was
  // read and is never written back.
  if (!app_.settings.load() && !app_.settings.writable())
    app_.model.boxes.ShowError(app_.settings.damageText() +
                               QStringLiteral(" Настройки программы в него записываться не будут."));
  ProgramSettings s;
  ReadProgramSettings(app_.settings, app_.ExeFolder, s, app_.link.Settings());
  Bounds = s.Form;
  AutoFileName = s.AutoFileName;
  ConfigFileName = s.DirConf;
  ProgFileName = s.DirProg;
}

bool MainCommands::SaveSettings() {
  ProgramSettings s;
  s.Form = Bounds;
  s.AutoFileName = AutoFileName;
  s.DirConf = FolderOf(ConfigFileName);
  s.DirProg = FolderOf(ProgFileName);
  WriteProgramSettings(app_.settings, s, app_.link.Settings());
  QString error;
  if (app_.settings.save(&error)) return true;
  app_.model.boxes.ShowError(error);
  return false;
}

std::optional<QString> MainCommands::Caption() const { return LinkCaption(app_.link.Settings()); }

void MainCommands::TestLink() {
  ControllerLink& link = app_.link;
  // Reopening the port would cut off a transfer that is waiting for a reply.
  if (app_.ControllerBusy || link.Busy()) return;
  switch (link.Settings().LinkMode) {
    case 0:
      if (!link.OpenControllerLink()) {
        QString text = QStringLiteral("Ошибка при инициализации СОМ-порта");
        if (!link.OpenError().isEmpty()) text += QLatin1Char('\n') + link.OpenError();
        app_.model.boxes.ShowError(text);
      }
      link.CloseControllerLink();
      break;
    case 1:
      if (!link.InitWinsock()) app_.model.boxes.ShowError(QStringLiteral("Ошибка при инициализации сокета"));
      link.DoneWinsock();
      break;
    default:
      break;
  }
}

bool MainCommands::refuseWhileBusy() {
  // A transfer uses the image buffer until it ends.
  if (!app_.ControllerBusy) return false;
  app_.model.boxes.Beep();
  return true;
}

bool MainCommands::NewExecute() {
  if (refuseWhileBusy()) return false;
  if (TController* c = app_.tree.Controller()) c->LoadModelIdentity();
  app_.tree.ResetTree();
  // The new configuration has no file yet: the next Save asks for one
  // instead of overwriting the file that was open before.
  ConfigFileName = FolderOf(ConfigFileName);
  return true;
}

bool MainCommands::OpenClick() {
  if (refuseWhileBusy()) return false;
  if (ConfigFileName.isEmpty()) ConfigFileName = app_.ExeFolder;
  const QString path = dialogs_->run(FileDialogId::OpenDialog1, FolderOf(ConfigFileName));
  if (path.isEmpty()) return false;
  // A file that is not opened (too large, unreadable, not a configuration)
  // leaves the current name, so the next Save never overwrites it. The lists
  // are read in the layout of the identity of the file's type.
  app_.configRoot.UseModelIdentity = true;
  TConfig& records = app_.model.config;
  records.SkipNotice = SkippedPartNotice;
  const bool opened = OpenImageFile(app_.model, app_.configRoot, path);
  records.SkipNotice.clear();
  if (!opened) return false;
  // What was left unread would be lost if Save wrote the rest over the file:
  // the next Save asks for a name instead.
  ConfigFileName = records.Skipped() ? FolderOf(path) : path;
  if (TController* c = app_.tree.Controller()) {
    c->LoadModelIdentity();
    // Labels, allowed ports and frame gating follow the loaded configuration.
    c->ApplyModel();
  }
  return true;
}

bool MainCommands::SaveClick() {
  if (refuseWhileBusy()) return false;
  ModelContext& ctx = app_.model;
  if (!BuildImage(ctx, app_.configRoot, HeaderFileName(ConfigFileName, ControllerFileName), Clock)) return false;
  if (ctx.SaveAborted) return false;
  if (!HasFileName(ConfigFileName)) return Save_asClick();
  return WriteImageFile(ctx, ConfigFileName);
}

bool MainCommands::Save_asClick() {
  if (refuseWhileBusy()) return false;
  const QString start = ConfigFileName.isEmpty() ? app_.ExeFolder : FolderOf(ConfigFileName);
  const QString path = dialogs_->run(FileDialogId::SaveDialog1, start);
  if (path.isEmpty() || !HasFileName(path)) return false;
  ConfigFileName = path;
  return SaveClick();
}

void MainCommands::FormClose() {
  app_.tree.ReadBackCurrent();
  app_.link.CloseControllerLink();
  app_.link.DoneWinsock();
  SaveSettings();
}
