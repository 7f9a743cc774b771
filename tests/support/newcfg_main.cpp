// velto_newcfg: writes the configuration that a new configuration of a
// controller type gives, as the configurator saves it, so that end-to-end
// tests can open a file of a type the program does not start with.
//
//   velto_newcfg --type 21 OUT.cfg
//   velto_newcfg --every-item 18_fw1 OUT.cfg   (support/every_item.h: the config fuzz seeds)
//
// Exit codes: 0 written, 1 the configurator reported an error, 2 bad arguments.

#include "app/app_items.h"
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/main_commands.h"
#include "shell/models.h"
#include "support/every_item.h"
#include "support/recording_boxes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

class OneAnswer : public IFileDialogs {
public:
  explicit OneAnswer(QString path) : path_(std::move(path)) {}
  QString run(FileDialogId, const QString&) override { return path_; }

private:
  QString path_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCommandLineParser args;
  args.addOption({QStringLiteral("type"), QStringLiteral("Controller type."), QStringLiteral("type")});
  args.addOption({QStringLiteral("every-item"), QStringLiteral("A configuration of every item kind."),
                  QStringLiteral("variant")});
  args.addPositionalArgument(QStringLiteral("out"), QStringLiteral("The configuration file to write."));
  args.process(application);
  bool ok = false;
  const int type = args.value(QStringLiteral("type")).toInt(&ok);
  const every_item::Variant* variant = nullptr;
  if (args.isSet(QStringLiteral("every-item"))) {
    variant = every_item::Find(args.value(QStringLiteral("every-item")));
    ok = variant != nullptr;
  } else {
    ok = ok && models::Supported(uint8_t(type));
  }
  if (!ok || args.positionalArguments().size() != 1) {
    std::fprintf(stderr,
                 "velto_newcfg: --type must be a supported type (or --every-item a known variant) and one output "
                 "file is needed\n");
    return 2;
  }
  const QString out = QFileInfo(args.positionalArguments().front()).absoluteFilePath();

  RecordingBoxes boxes;
  AppContext app(&boxes, QFileInfo(out).absolutePath() + QLatin1Char('/'));
  InitApp(app);
  if (variant) {
    if (!every_item::Build(app, *variant)) {
      std::fprintf(stderr, "velto_newcfg: an item of %s could not be added\n", variant->Name);
      return 1;
    }
  } else {
    // What choosing the type in the controller frame does.
    TController* c = app.tree.Controller();
    c->SetControllerType(uint8_t(type));
    c->LoadModelIdentity();
    c->ApplyModel();
  }
  OneAnswer dialogs(out);
  MainCommands commands(app, dialogs);
  const bool written = commands.Save_asClick();
  // More ports than COM boards: the save's warning about ports without a board is expected there.
  const QString unlinked = QStringLiteral("Не все порты связаны с COM.");
  bool clean = true;
  for (const QString& e : boxes.errors()) {
    std::fprintf(stderr, "velto_newcfg: %s\n", e.toLocal8Bit().constData());
    clean = clean && variant && e == unlinked;
  }
  return written && clean ? 0 : 1;
}
