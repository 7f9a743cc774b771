// Opens bytes as a configuration file the way F3 does (MainCommands::OpenClick
// on the program's own tree, every registered item kind), then builds the
// image again, as F2 would. An input is a *.cfg file as the program saves it:
// to add a seed, drop a saved configuration into fuzz/corpus/config/.
//
// A mutated file mostly fails its size or checksum check. Such an input is
// opened as it is, then once more with its size and checksum mended (the
// record offset too when it points outside), so that the mutations reach the
// records. Inputs may grow to 64 KiB. Must never crash, hang, leak or read
// outside the image.
//
// The oracle: a load that reports nothing keeps everything. When the open
// left the file name in place (nothing was reported as left out) and the
// image builds again, its records equal the records opened, up to the
// normalisations a load may make without a report (docs/ARCHITECTURE.md);
// tests/support/record_tree.h holds the comparison. An image that does not
// build at the identity Open gives the file's type (a port of firmware 1.x
// under the type's current firmware) has nothing to compare.
#include "app/app_items.h"
#include "model/context.h"
#include "model/image.h"
#include "platform/le_bytes.h"
#include "shell/app_context.h"
#include "shell/main_commands.h"
#include "support/record_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class FixedDialog : public IFileDialogs {
public:
  QString run(FileDialogId, const QString&) override { return path; }
  QString path;
};

// A memory file system keeps the file writes of every run cheap.
QString scratchTemplate() {
  const QString shm = QStringLiteral("/dev/shm");
  return (QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) + QStringLiteral("/fuzz_config-XXXXXX");
}

struct Program {
  std::unique_ptr<QCoreApplication> qapp;
  QTemporaryDir dir{scratchTemplate()};
  std::unique_ptr<AppContext> app;  // no box driver: messages go nowhere
  FixedDialog dialog;
  std::unique_ptr<MainCommands> commands;

  Program() {
    static int argc = 1;
    static char name[] = "fuzz_config";
    static char* argv[] = {name, nullptr};
    qapp = std::make_unique<QCoreApplication>(argc, argv);
    app = std::make_unique<AppContext>(nullptr, dir.path() + QLatin1Char('/'));
    InitApp(*app);
    commands = std::make_unique<MainCommands>(*app, dialog);
    dialog.path = dir.filePath(QStringLiteral("fuzz.cfg"));
  }

  bool open(const uint8_t* data, size_t size) {
    QFile f(dialog.path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    f.close();
    const bool opened = commands->OpenClick();
    QCoreApplication::processEvents();  // the selections the load posted
    return opened;
  }
};

// Signature and type as a saved file has them: only then is mending worth it.
bool headerKnown(const uint8_t* data, size_t size) {
  return size > size_t(image::TypeOffset) &&
         (std::memcmp(data, "Sign:Velto    ", 14) == 0 || std::memcmp(data, "Sign:Velto3307", 14) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Saved configurations run to tens of KiB: inputs may reach 64 KiB from the
  // start, unless the command line says otherwise.
  static std::vector<char*> args(*argv, *argv + *argc);
  static std::string maxLen = "-max_len=65536", lenControl = "-len_control=0";
  bool hasMax = false, hasControl = false;
  for (int i = 1; i < *argc; ++i) {
    hasMax = hasMax || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
    hasControl = hasControl || std::strncmp((*argv)[i], "-len_control=", 13) == 0;
  }
  if (!hasMax) args.insert(args.begin() + 1, maxLen.data());
  if (!hasControl) args.insert(args.begin() + 1, lenControl.data());
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Program p;
  if (size > size_t(image::MaxFileSize)) return 0;
  bool opened = p.open(data, size);
  std::vector<uint8_t> mended;
  if (!opened && headerKnown(data, size) && size >= size_t(image::StartMarkOffset)) {
    const size_t padded = std::max<size_t>((size + 15) / 16 * 16, image::RecordsStart + 32);
    mended.assign(padded, 0);
    std::memcpy(mended.data(), data, size);
    PutU32(mended.data() + image::SizeOffset, uint32_t(padded));
    const uint32_t offset = GetU32(mended.data() + image::RecordOffsetField);
    if (offset < uint32_t(image::RecordsStart) || offset > padded - image::TailSize)
      PutU32(mended.data() + image::RecordOffsetField, image::RecordsStart);
    CalcCheckSum(mended.data(), int(padded), 1);
    opened = p.open(mended.data(), mended.size());
    if (!opened) mended.clear();
  }
  if (!opened) return 0;
  // What was opened: the input, or its mended form.
  const std::vector<uint8_t> read = mended.empty() ? std::vector<uint8_t>(data, data + size) : mended;
  // Whatever was left out was said, and the next Save asks for a name.
  const bool quiet = !p.app->model.config.Skipped();
  ModelContext& ctx = p.app->model;
  if (!BuildImage(ctx, p.app->configRoot, QStringLiteral("fuzz.cfg")) || !quiet) return 0;
  // Bytes behind the stored size are never looked at.
  const int stored = int(std::min<size_t>(GetU32(read.data() + image::SizeOffset), read.size()));
  const records::Tree before = records::Parse(read.data(), stored);
  const records::Tree after = records::Parse(ctx.image.data(), ctx.ConfigImageSize);
  const QString diff = !before.Intact ? QStringLiteral("the records opened are damaged")
                                      : records::Difference(before, after, records::Level::Normalised);
  if (diff.isEmpty()) return 0;
  std::fprintf(stderr, "A load that reported nothing saves other records: %s\n", diff.toLocal8Bit().constData());
  std::abort();
}
