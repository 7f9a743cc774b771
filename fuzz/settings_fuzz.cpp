// Arbitrary bytes as "Velto.ini" in the program's folder: read at start
// (MainCommands::LoadSettings) and written at exit (SaveSettings), as the
// program does. A file not read whole is left as it was; one written keeps
// every line outside the sections Form, Link and Progs byte for byte, and
// reads back with the settings the program had read. Must never crash or
// hang.
#include "app/app_items.h"
#include "fuzz_files.h"
#include "link/link_settings.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "shell/app_context.h"
#include "shell/main_commands.h"
#include "shell/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

using fuzzfiles::Check;

class NoDialogs : public IFileDialogs {
public:
  QString run(FileDialogId, const QString&) override { return {}; }
};

struct Program {
  std::unique_ptr<QCoreApplication> qapp;
  QTemporaryDir dir{fuzzfiles::ScratchTemplate("settings")};
  std::unique_ptr<AppContext> app;  // no box driver: messages go nowhere
  NoDialogs dialogs;
  std::unique_ptr<MainCommands> commands;

  Program() {
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char* argv[] = {name, nullptr};
    qapp = std::make_unique<QCoreApplication>(argc, argv);
    app = std::make_unique<AppContext>(nullptr, dir.path() + QLatin1Char('/'));
    commands = std::make_unique<MainCommands>(*app, dialogs);
  }
  QString path() const { return dir.filePath(QStringLiteral("Velto.ini")); }
};

// The settings as the program holds them, texts as the code page stores them.
struct Held {
  int top, left, height, width, mode, com;
  IPv4 self, dest;
  QString autoFile, dirConf, dirProg;
  QMap<int, QString> comDevices;
  bool operator==(const Held&) const = default;
};

QString stored(const QString& s) { return cp1251::decode(cp1251::encode(s)); }

Held held(const MainCommands& c, const LinkSettings& l) {
  return {c.Bounds.Top, c.Bounds.Left, c.Bounds.Height, c.Bounds.Width, l.LinkMode, l.ComNumber, l.SelfIP, l.DestIP,
          stored(c.AutoFileName), stored(FolderOf(c.ConfigFileName)), stored(FolderOf(c.ProgFileName)), l.ComDevices};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Program p;
  if (size > (1 << 18)) return 0;
  const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
  {
    QFile f(p.path());
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(before);
  }
  p.app->link.Settings() = LinkSettings();
  p.commands->LoadSettings();
  const Held read = held(*p.commands, p.app->link.Settings());
  IniFile probe(p.path());
  probe.load();
  const bool writable = probe.writable();
  Check(p.commands->SaveSettings() == writable);
  const QByteArray after = fuzzfiles::BytesOf(p.path());
  if (!writable) {
    Check(after == before);
    return 0;
  }
  Check(fuzzfiles::KeepsForeignLines(before, after, {"Form", "Link", "Progs"}));

  // Read again from what was written: the same settings.
  p.app->link.Settings() = LinkSettings();
  p.commands->LoadSettings();
  Held again = held(*p.commands, p.app->link.Settings());
  Check(again == read);
  // Written once more, nothing changes.
  Check(p.commands->SaveSettings());
  Check(fuzzfiles::BytesOf(p.path()) == after);
  return 0;
}
