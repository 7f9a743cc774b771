// Arbitrary bytes as an existing exchange file that the automation port
// exports into, on disk: its outputs are imported first, so the names the
// export writes come from the input as well. A refused export leaves the
// file as it was; an export keeps every line outside the four input sections
// byte for byte, and the file then reads back with the storage's names in
// those sections and the outputs it had. Must never crash or hang.
#include "auto_port_tree.h"
#include "fuzz_files.h"
#include "model/storage.h"
#include "platform/codec.h"
#include "platform/inifile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

using fuzzfiles::Check;

struct Tree : AutoPortTree {
  QTemporaryDir dir{fuzzfiles::ScratchTemplate("exchange_writer")};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree t;
  if (!t.port || size > (1 << 18)) return 0;
  const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
  IniFile input;
  input.loadData(before);
  const AutomationOutputs outputs = ReadAutomationOutputs(input);
  // At most a few hundred outputs: the export's cost grows with them.
  if (outputs.TS.size() + outputs.TU.size() > 512) return 0;
  t.port->ImportOutputs(outputs);

  const QString path = t.dir.filePath(QStringLiteral("auto.ini"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(before);
  }
  QString error;
  if (!WriteExchangeFile(*t.ctx.Storage, path, &error)) {
    Check(!error.isEmpty());
    Check(fuzzfiles::BytesOf(path) == before);
    return 0;
  }
  Check(input.writable() && input.looksLikeProfile());
  const QByteArray after = fuzzfiles::BytesOf(path);
  Check(fuzzfiles::KeepsForeignLines(before, after, {"TS_in", "TU_in", "TI_in", "TR_in"}));

  IniFile back(path);
  Check(back.load());
  const struct {
    int kind;
    const char* section;
  } inputs[] = {{pkTS, "TS_in"}, {pkTU, "TU_in"}, {pkTI, "TI_in"}, {pkTR, "TR_in"}};
  QStringList names;
  for (const auto& in : inputs) {
    t.ctx.Storage->GetNames(in.kind, names);
    const QString section = QString::fromLatin1(in.section);
    QStringList stored;
    // A value reads back without the blanks around it.
    for (const QString& n : names) {
      QString v = cp1251::decode(cp1251::encode(n));
      while (v.startsWith(QLatin1Char(' ')) || v.startsWith(QLatin1Char('\t'))) v.remove(0, 1);
      while (v.endsWith(QLatin1Char(' ')) || v.endsWith(QLatin1Char('\t'))) v.chop(1);
      stored << v;
    }
    Check(back.sectionValues(section) == stored);
  }
  const AutomationOutputs again = ReadAutomationOutputs(back);
  Check(again.TS == outputs.TS && again.TU == outputs.TU);
  return 0;
}
