// A load that says nothing keeps everything: saved configurations of every
// item kind, opened as F3 opens them on the program's own tree and saved as
// F2 saves them. A file is either refused, or opened with a report (and the
// next Save asks for a name), or saved back with the records it holds.
#include "app/app_items.h"
#include "model/image.h"
#include "model/tree.h"
#include "platform/codec.h"
#include "platform/le_bytes.h"
#include "shell/app_fixture.h"
#include "shell/settings.h"
#include "shell/controller.h"
#include "support/every_item.h"
#include "support/record_tree.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <string>

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

records::Tree treeOf(const QByteArray& b) {
  return records::Parse(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()));
}

// The saved configurations of every item kind (support/every_item.h).
std::vector<std::string> seeds() {
  std::vector<std::string> out;
  for (const QString& name :
       QDir(QStringLiteral(VELTO_CONFIG_SEEDS)).entryList({QStringLiteral("every_item_*.cfg")}, QDir::Files, QDir::Name))
    out.push_back(name.chopped(4).mid(QStringLiteral("every_item_").size()).toStdString());
  return out;
}

// Offsets of every group header, nested ones included, in record order.
std::vector<int> groupHeaders(const QByteArray& b) {
  std::vector<int> out;
  const auto* d = reinterpret_cast<const uint8_t*>(b.constData());
  std::function<void(int, int)> walk = [&](int from, int to) {
    for (int p = from; p + 8 <= to;) {
      const uint16_t marker = GetU16(d + p);
      const uint32_t len = GetU32(d + p + 4);
      if ((marker != 0xFFF1 && marker != 0xFFF2) || len < 8 || len > uint32_t(to - p)) return;
      if (marker == 0xFFF1) {
        out.push_back(p);
        walk(p + 8, p + int(len));
      }
      p += int(len);
    }
  };
  walk(image::RecordsStart, int(b.size()) - image::TailSize);
  return out;
}

void seal(QByteArray& b) { CalcCheckSum(reinterpret_cast<uint8_t*>(b.data()), int(b.size()), 1); }

// The program as the window drives it, in a program folder of its own.
class Program {
public:
  Program() {
    InitApp(app);
    commands.LoadSettings();
    boxes.reset();
  }

  enum class Outcome { Refused, Reported, SameRecords, Other };
  struct Result {
    Outcome outcome;
    QString detail;
  };

  // Opens `bytes` as F3 does and, when nothing was said, saves as F2 does:
  // the records written must be `expected`.
  Result openAndSave(const QByteArray& bytes, const records::Tree& expected) {
    const QString path = folder.file(QStringLiteral("case.cfg"));
    folder.put(QStringLiteral("case.cfg"), bytes);
    commands.NewExecute();
    boxes.reset();
    dialogs.answers = {path};
    const bool opened = commands.OpenClick();
    const QStringList said = boxes.errors();
    const QString shown = said.join(QStringLiteral(" | "));
    if (!opened) {
      if (!said.isEmpty() && commands.ConfigFileName != path) return {Outcome::Refused, shown};
      return {Outcome::Other, QStringLiteral("не открыт без сообщения: ") + shown};
    }
    if (app.model.config.Skipped()) {
      if (!said.isEmpty() && commands.ConfigFileName == FolderOf(path)) return {Outcome::Reported, shown};
      return {Outcome::Other, QStringLiteral("пропуск без запроса имени: ") + shown};
    }
    if (!said.isEmpty()) return {Outcome::Other, QStringLiteral("сообщение, но имя файла оставлено: ") + shown};
    // A file keeps no firmware version: the user sets that of the file's
    // controller again ("Применить версию") before saving.
    // Across the older list layout that is a listed normalisation (the ТИ
    // groups the current layout made of per-row values stay in the table).
    const ControllerIdent& id = app.model.Ident;
    const bool versionApplied = variant && (id.Major != variant->Major || id.Minor != variant->Minor);
    if (versionApplied) app.tree.Controller()->ApplyVersion(variant->Major, variant->Minor);
    boxes.reset();
    if (!commands.SaveClick() || commands.ConfigFileName != path)
      return {Outcome::Other, QStringLiteral("не сохранён: ") + boxes.errors().join(QStringLiteral(" | "))};
    const QString diff = records::Difference(expected, treeOf(folder.read(QStringLiteral("case.cfg"))),
                                             versionApplied ? records::Level::Normalised : records::Level::Exact);
    if (!diff.isEmpty()) return {Outcome::Other, QStringLiteral("молча записано иначе: ") + diff};
    return {Outcome::SameRecords, {}};
  }

  const every_item::Variant* variant = nullptr;
  ProgramFolder folder;
  RecordingBoxes boxes;
  AppContext app{&boxes, folder.folder};
  QueuedDialogs dialogs;
  MainCommands commands{app, dialogs};
};

// The parameter names the seed every_item_<name>.cfg.
class EveryItemKind : public ::testing::TestWithParam<std::string> {
protected:
  QString name() const { return QString::fromStdString(GetParam()); }
  QByteArray original() const {
    return readFile(QStringLiteral(VELTO_CONFIG_SEEDS "/every_item_%1.cfg").arg(name()));
  }
  const every_item::Variant* variant() const { return every_item::Find(name()); }
};

}  // namespace

// A seed for every variant the builder knows.
TEST(EveryItemKindSeeds, AreThere) {
  std::vector<std::string> names;
  for (const every_item::Variant& v : every_item::Variants()) names.push_back(v.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(seeds(), names);
}

TEST_P(EveryItemKind, OpensWithoutAReportAndSavesTheSameRecords) {
  const QByteArray bytes = original();
  ASSERT_FALSE(bytes.isEmpty());
  const records::Tree tree = treeOf(bytes);
  ASSERT_TRUE(tree.Intact);
  Program p;
  p.variant = variant();
  ASSERT_NE(p.variant, nullptr);
  const Program::Result r = p.openAndSave(bytes, tree);
  EXPECT_EQ(r.outcome, Program::Outcome::SameRecords) << r.detail.toStdString();
}

// Every group header, nested ones included, with its length 16 or 8 bytes
// short or 8 bytes long (checksum mended): no load may keep quiet about it
// and save less.
TEST_P(EveryItemKind, AGroupLengthThatIsWrongIsReportedOrCostsNothing) {
  const QByteArray bytes = original();
  const records::Tree tree = treeOf(bytes);
  Program p;
  p.variant = variant();
  int reported = 0, same = 0;
  for (int header : groupHeaders(bytes))
    for (int delta : {-16, -8, 8}) {
      QByteArray damaged = bytes;
      auto* d = reinterpret_cast<uint8_t*>(damaged.data());
      PutU32(d + header + 4, GetU32(d + header + 4) + uint32_t(delta));
      seal(damaged);
      const Program::Result r = p.openAndSave(damaged, tree);
      EXPECT_NE(r.outcome, Program::Outcome::Other)
          << "group " << GetU16(d + header + 2) << " at 0x" << std::hex << header << std::dec << ", length "
          << delta << ": " << r.detail.toStdString();
      if (r.outcome == Program::Outcome::SameRecords) ++same;
      else ++reported;
    }
  // Most changes are damage the load sees.
  EXPECT_GT(reported, same);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EveryItemKind, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// One changed byte of a board's length: the load says so, and the ports
// behind the board still load (a wrong length costs that group's end only).
TEST(DamagedLength, OfABoardIsSaidAndCostsNoPortBehindIt) {
  const QByteArray bytes = readFile(QStringLiteral(VELTO_CONFIG_SEEDS "/every_item_18.cfg"));
  Program intact;
  ASSERT_EQ(intact.openAndSave(bytes, treeOf(bytes)).outcome, Program::Outcome::SameRecords);
  QStringList ports;
  const TreeNode* proc = intact.app.model.tree.root()->firstChild();
  for (int i = 0; i < proc->count(); ++i) ports << proc->child(i)->text();
  ASSERT_GE(ports.size(), 9);

  QByteArray damaged = bytes;
  auto* d = reinterpret_cast<uint8_t*>(damaged.data());
  int board = -1;
  for (int header : groupHeaders(damaged))
    if (GetU16(d + header + 2) == 122) board = header;
  ASSERT_GT(board, 0);
  PutU32(d + board + 4, GetU32(d + board + 4) - 8);
  seal(damaged);
  Program p;
  EXPECT_EQ(p.openAndSave(damaged, treeOf(bytes)).outcome, Program::Outcome::Reported);
  proc = p.app.model.tree.root()->firstChild();
  QStringList loaded;
  for (int i = 0; i < proc->count(); ++i) loaded << proc->child(i)->text();
  EXPECT_EQ(loaded, ports);
}

namespace {

// The nth group of a tag, at any depth, in record order.
records::Node* groupOf(std::vector<records::Node>& nodes, uint16_t tag, int& nth) {
  for (records::Node& n : nodes) {
    if (!n.Group) continue;
    if (n.Tag == tag && nth-- == 0) return &n;
    if (records::Node* inner = groupOf(n.Children, tag, nth)) return inner;
  }
  return nullptr;
}
records::Node* groupOf(records::Tree& t, uint16_t tag, int nth = 0) { return groupOf(t.Top, tag, nth); }
records::Node* fieldOf(records::Node* g, uint16_t tag) {
  if (!g) return nullptr;
  for (records::Node& f : g->Children)
    if (!f.Group && f.Tag == tag) return &f;
  return nullptr;
}
records::Node* firstChild(records::Node* g) {
  if (!g) return nullptr;
  for (records::Node& c : g->Children)
    if (c.Group) return &c;
  return nullptr;
}
records::Node foreignGroup() {
  records::Node g{250, true, {}, {}};
  g.Children.push_back({48, false, {1}, {}});
  return g;
}

}  // namespace

// What a load cannot keep inside the records it says, whatever the record.
TEST(DamageInsideTheRecords, IsSaidAndTheNextSaveAsksForAName) {
  struct Case {
    const char* what;
    const char* seed;
    std::function<bool(records::Tree&)> spoil;
    QString said;
  };
  const Case cases[] = {
      {"a reference to a signal the file does not have", "18",
       [](records::Tree& t) {
         records::Node* refs = fieldOf(firstChild(groupOf(t, 202)), 1);  // the first workstation's ТС
         if (!refs || refs->Payload.size() < 2) return false;
         PutU16(refs->Payload.data(), 30000);
         return true;
       },
       QStringLiteral("ссылки на сигналы, которых нет в файле, не загружены (1)")},
      {"a single value stored longer than it is read", "18",
       [](records::Tree& t) {
         records::Node* setting = fieldOf(groupOf(t, 121), 17);
         if (!setting) return false;
         setting->Payload.resize(4, 0);
         return true;
       },
       QStringLiteral("поля неверной длины загружены не полностью (1)")},
      {"a format block stored longer than it is read", "18",
       [](records::Tree& t) {
         records::Node* block = fieldOf(groupOf(t, 202), 107);  // the first workstation's ТИИ block
         if (!block) return false;
         block->Payload.resize(8, 0);
         return true;
       },
       QStringLiteral("поля неверной длины загружены не полностью (1)")},
      {"a list array of more rows than counted", "18",
       [](records::Tree& t) {
         records::Node* flags = fieldOf(firstChild(groupOf(t, 121)), 78);
         if (!flags) return false;
         flags->Payload.push_back(0);
         return true;
       },
       QStringLiteral("ТС: записи сигналов не совпадают с их числом (12), прочитано не всё.")},
      {"a list of more rows than its owner gives it", "18",
       [](records::Tree& t) {
         records::Node* list = firstChild(groupOf(t, 121));
         records::Node* count = fieldOf(list, 13);
         if (!count) return false;
         PutU16(count->Payload.data(), 13);
         fieldOf(list, 41)->Payload.resize(13 * 65, 0);
         fieldOf(list, 78)->Payload.resize(13, 0);
         return true;
       },
       QStringLiteral("ТС: записано 13 сигналов, загружены первые 12.")},
      {"a list count above what a list holds", "18",
       [](records::Tree& t) {
         records::Node* count = fieldOf(firstChild(groupOf(t, 202)), 13);
         if (!count) return false;
         PutU16(count->Payload.data(), 9000);
         return true;
       },
       QStringLiteral("записано 9000 сигналов, загружены первые 8192.")},
      {"a group a board has no place for", "18",
       [](records::Tree& t) {
         records::Node* board = groupOf(t, 121);
         if (!board) return false;
         board->Children.push_back(foreignGroup());
         return true;
       },
       QStringLiteral("Узел сигнализации: записи из файла не загружены (1).")},
      {"a group the access port has no place for", "18",
       [](records::Tree& t) {
         records::Node* port = groupOf(t, 123);
         if (!port) return false;
         port->Children.insert(port->Children.end() - 1, foreignGroup());
         return true;
       },
       QStringLiteral(": записи из файла не загружены (2).")},
      {"log codes beyond the log's count", "18",
       [](records::Tree& t) {
         records::Node* count = fieldOf(groupOf(t, 202, 2), 86);  // the first Modbus device's system log
         if (!count || GetU16(count->Payload.data()) < 2) return false;
         PutU16(count->Payload.data(), 1);
         return true;
       },
       QStringLiteral(": строки таблиц и коды журналов сверх их числа не загружены.")},
      {"an access port where the model has none", "25",
       [](records::Tree& t) {
         const QByteArray other = readFile(QStringLiteral(VELTO_CONFIG_SEEDS "/every_item_18.cfg"));
         records::Tree t18 = treeOf(other);
         const records::Node* alarm = groupOf(t18, 123);
         records::Node* proc = groupOf(t, 0);
         records::Node* ports = fieldOf(proc, 3);
         if (!alarm || !ports) return false;
         ++ports->Payload[0];  // before the insertion moves the groups
         for (size_t i = 0; i < t.Top.size(); ++i)
           if (t.Top[i].Tag == 100) {
             t.Top.insert(t.Top.begin() + std::ptrdiff_t(i) + 1, *alarm);
             return true;
           }
         return false;
       },
       QStringLiteral("Порт доступа из файла не загружен: у этого типа контроллера его нет.")},
      {"a group the two-position port has no place for", "18_local",
       [](records::Tree& t) {
         records::Node* port = groupOf(t, 132);
         if (!port) return false;
         port->Children.push_back(foreignGroup());
         return true;
       },
       QStringLiteral(": записи из файла не загружены (1).")},
      {"a group the automation port has no place for", "18_local",
       [](records::Tree& t) {
         records::Node* port = groupOf(t, 117);
         if (!port) return false;
         port->Children.push_back(foreignGroup());
         return true;
       },
       QStringLiteral(": записи из файла не загружены (1).")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes = readFile(QStringLiteral(VELTO_CONFIG_SEEDS "/every_item_%1.cfg").arg(QLatin1String(c.seed)));
    records::Tree tree = treeOf(bytes);
    ASSERT_TRUE(c.spoil(tree));
    Program p;
    p.variant = every_item::Find(QLatin1String(c.seed));
    const Program::Result r = p.openAndSave(records::Image(tree, bytes), treeOf(bytes));
    EXPECT_EQ(r.outcome, Program::Outcome::Reported) << r.detail.toStdString();
    EXPECT_TRUE(r.detail.contains(c.said)) << r.detail.toStdString();
  }
}

// The comparison the sweep and the fuzz oracle share: it sees a changed
// signal name, and lets through only what the normalisations allow.
TEST(RecordComparison, SeesAChangedNameAndAllowsOnlyTheNormalisations) {
  const QByteArray bytes = readFile(QStringLiteral(VELTO_CONFIG_SEEDS "/every_item_18.cfg"));
  const records::Tree tree = treeOf(bytes);
  ASSERT_TRUE(tree.Intact);
  const QStringList names = records::SignalNames(tree);
  ASSERT_TRUE(names.contains(QStringLiteral("КП.Выключатель")));
  const int at = int(bytes.indexOf(QByteArray("\x0E") + cp1251::encode(QStringLiteral("КП.Выключатель"))));
  ASSERT_GT(at, 0);

  QByteArray renamed = bytes;
  renamed[at + 1] = 'k';
  EXPECT_FALSE(records::Difference(tree, treeOf(renamed), records::Level::Exact).isEmpty());
  EXPECT_FALSE(records::Difference(tree, treeOf(renamed), records::Level::Normalised).isEmpty());

  // A byte behind the name's length is not kept: a normalisation, no difference.
  QByteArray padded = bytes;
  padded[at + 20] = 'x';
  EXPECT_FALSE(records::Difference(treeOf(padded), tree, records::Level::Exact).isEmpty());
  EXPECT_TRUE(records::Difference(treeOf(padded), tree, records::Level::Normalised).isEmpty());
}
