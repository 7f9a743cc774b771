/*
 * Carries signal names between the configuration and an INI file, and keeps the port's two output
 * lists in step with the imported names. An import runs from ReadExchangeFile through
 * ImportOutputs, which fills OutTSNames and OutTUNames, to Rebuild, which creates, refills or
 * deletes the lists and has the storage rebuilt. Those two name lists decide which signal lists
 * exist, so code that changes them must call Rebuild afterwards. LoadConfig goes the same way with
 * blank names as placeholders. Export leaves the port alone: WriteExchangeFile takes its names
 * from the storage.
 */
#include "ports/port_auto.h"

#include "model/child_groups.h"
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tree.h"
#include "platform/inifile.h"
#include "shell/models.h"
#include "shell/treeframe.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace {

// Field numbers inside the port's saved group. SaveConfig writes by them and LoadConfig searches
// by them, so a changed value no longer matches configurations already saved.
enum Tag : uint16_t {
  tagNumber = 1,
  tagEnabled = 4,
  tagTSCount = 13,
  tagTUCount = 15,
};

struct InputSection {
  int kind;
  const char* name;
};
constexpr InputSection kInputs[] = {{pkTS, "TS_in"}, {pkTU, "TU_in"}, {pkTI, "TI_in"}, {pkTR, "TR_in"}};

const QString kTSOut = QStringLiteral("TS_out");
const QString kTUOut = QStringLiteral("TU_out");

}  // namespace

// --- the exchange file --------------------------------------------------------

AutomationOutputs ReadAutomationOutputs(const IniFile& file) {
  AutomationOutputs out;
  out.HasTS = file.sectionExists(kTSOut);
  out.HasTU = file.sectionExists(kTUOut);
  out.TS = file.sectionValues(kTSOut);
  // Comparison uses the case-folded key, but the first spelling is kept: "Pump", "PUMP", "Valve"
  // gives "Pump", "Valve". The ТС values above keep their duplicates.
  QSet<QString> taken;
  for (const QString& v : file.sectionValues(kTUOut)) {
    const QString key = v.toCaseFolded();
    if (taken.contains(key)) continue;
    taken.insert(key);
    out.TU << v;
  }
  return out;
}

bool ReadExchangeFile(const QString& path, AutomationOutputs& out, QString* errorText) {
  IniFile file(path);
  if (!file.load()) {
    // Names after a NUL byte would be missing without a word.
    if (errorText)
      *errorText = file.status() == IniFile::Status::Missing
                       ? QStringLiteral("Файл \"%1\" не прочитан.").arg(QDir::toNativeSeparators(path))
                       : file.damageText() + QStringLiteral(" Импорт отменён.");
    return false;
  }
  // Assigned only after a successful load, so on failure the caller's outputs stay as they were.
  out = ReadAutomationOutputs(file);
  return true;
}

bool WriteExchangeFile(const TStorage& storage, const QString& path, QString* errorText) {
  IniFile file(path);
  // The result is not tested, because a missing file is a valid start for an export; the checks
  // below pick out the cases to refuse.
  file.load();
  // Rewriting a file that could not be read would lose what was not read;
  // a file that is no profile (a configuration image, a text) is not made one.
  QString refused;
  if (file.status() == IniFile::Status::InPart || file.status() == IniFile::Status::Unread)
    refused = file.damageText();
  else if (!file.looksLikeProfile())
    refused = QStringLiteral("Файл \"%1\" не похож на файл обмена: в нём есть управляющие символы или текст до "
                             "первого раздела.")
                  .arg(QDir::toNativeSeparators(path));
  if (!refused.isEmpty()) {
    if (errorText) *errorText = refused + QStringLiteral(" Экспорт отменён, файл не изменён.");
    return false;
  }
  QStringList names;
  for (const InputSection& s : kInputs) {
    const QString section = QString::fromLatin1(s.name);
    // The old section goes first: with 10 names before and 7 now, the keys 7 to 9 would otherwise
    // stay behind.
    file.eraseSection(section);
    storage.GetNames(s.kind, names);
    for (qsizetype i = 0; i < names.size(); ++i) file.writeString(section, QString::number(i), names[i]);
  }
  return file.save(errorText);
}

// --- the port -----------------------------------------------------------------

TPortAuto::TPortAuto(TFrame1& frame, TreeNode* node)
    : TPort(frame.ctx(), node), frame_(frame), entry_(frame, models::TagPortAuto) {
  SetUpLocalPort(*this, QStringLiteral("TAutoFrame"), QStringLiteral("Автоматики"), 11);
}

TPortAuto::~TPortAuto() {
  // While a whole tree is freed the processor may already be gone.
  LinkedBlock = nullptr;
}

void TPortAuto::CollectParams(ParamLists& lists) {
  if (ListTS && lists.TS) ListTS->AppendTo(*lists.TS);
  if (ListTU && lists.TU) ListTU->AppendTo(*lists.TU);
}

void TPortAuto::ResolveParams() {
  // The ТУ outputs' blocking links were read as storage positions.
  if (ListTU && ListTU->NeedsBinding) ListTU->BindToStorage();
}

void TPortAuto::Rebuild() {
  UpdateCaption();
  ConfigTree& tree = ctx().tree;
  auto drop = [&](TParams*& list) {
    // The node is looked up while the pointer still names the list. The member is then cleared
    // before the deletion, so nothing run by the deletion can reach the list through the port.
    TreeNode* node = FindNode(list);
    list = nullptr;
    if (node) tree.deleteNode(node);
  };
  if (ListTS && OutTSNames.isEmpty()) drop(ListTS);
  if (ListTU && OutTUNames.isEmpty()) drop(ListTU);
  auto make = [&](int kind, int position) {
    TParams* list = TParams::Create(kind, ctx(), tree.insertChild(Node, position));
    list->Owner = this;
    list->ListMode = lmOwn;
    return list;
  };
  // The ТС list stands above the ТУ list.
  if (Node && !ListTU && !OutTUNames.isEmpty()) {
    // With neither list present, ТУ goes in at 0 and ТС then also at 0, which pushes ТУ to 1.
    // Beside an existing ТС list at 0, ТУ goes in at 1.
    const TreeNode* ts = FindNode(ListTS);
    ListTU = make(pkTU, ts ? ts->index() + 1 : 0);
  }
  if (Node && !ListTS && !OutTSNames.isEmpty()) ListTS = make(pkTS, 0);
  // The pairs copy the pointers, so this loop must follow the creation above. A pointer is null
  // here when its names are empty or the port has no node.
  for (auto [list, names] : {std::pair{ListTS, &OutTSNames}, std::pair{ListTU, &OutTUNames}}) {
    if (!list) continue;
    list->Assign(*names, QString());
    list->MarkAll();
  }
  frame_.RebuildStorage();
}

bool TPortAuto::ImportOutputs(const AutomationOutputs& outputs) {
  // One section is enough to skip the question: a file with TS_out alone leaves the ТУ names
  // empty, and Rebuild then drops that list unasked.
  if (!outputs.HasTS && !outputs.HasTU && (ListTS || ListTU) &&
      ctx().boxes.AskYesNo(QStringLiteral("В файле нет разделов TS_out и TU_out.\rУдалить списки выходных сигналов?")) !=
          mrOk)
    return false;
  // Too many names are cut, not refused: of 8200 the first 8192 are kept, the user is told, and
  // the import goes on.
  auto bounded = [&](const QStringList& names, const QString& section) {
    if (names.size() <= MaxOutputs) return names;
    ctx().boxes.ShowError(QStringLiteral("В разделе %1 %2 строк: взяты первые %3")
                              .arg(section)
                              .arg(names.size())
                              .arg(MaxOutputs));
    return names.mid(0, MaxOutputs);
  };
  OutTSNames = bounded(outputs.TS, kTSOut);
  OutTUNames = bounded(outputs.TU, kTUOut);
  Rebuild();
  return true;
}

void TPortAuto::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.Write<uint8_t>(tagNumber, Number);
  c.Write<uint8_t>(tagEnabled, AutoEnabled);
  // The counts state the rows the lists write.
  c.Write<int32_t>(tagTSCount, ListTS ? ListTS->Count : 0);
  c.Write<int32_t>(tagTUCount, ListTU ? ListTU->Count : 0);
  if (ListTS) ListTS->SaveConfig();
  if (ListTU) ListTU->SaveConfig();
  c.EndGroup(start);
}

void TPortAuto::LoadConfig() {
  TConfig& c = ctx().config;
  // Cleared before the version check, so earlier names do not survive a load that stops there.
  OutTSNames.clear();
  OutTUNames.clear();
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(tagNumber, Number);
  c.Find<uint8_t>(tagEnabled, AutoEnabled);
  c.Derived({tagTSCount, tagTUCount});
  // The names live only in the lists: the outputs are the rows the list
  // groups hold, whatever the port's counts (13, 15) say.
  const uint16_t tags[2] = {ParamKindOf(pkTS)->GroupTag, ParamKindOf(pkTU)->GroupTag};
  const uint16_t counts[2] = {ParamKindOf(pkTS)->CountTag, ParamKindOf(pkTU)->CountTag};
  int rows[2] = {0, 0};
  int at[2] = {-1, -1};
  int other = 0;  // groups no list takes, that hold something
  // The scan moves GroupStart to the child groups, so the port's own mark is kept here and put
  // back after the scan and again after the lists have loaded.
  const int outerMark = c.GroupStart;
  {
    ChildGroups groups(c);
    for (int tag = groups.Next(); tag >= 0; tag = groups.Next()) {
      const int k = tag == tags[0] ? 0 : tag == tags[1] ? 1 : -1;
      const int header = c.GroupStart;
      groups.Enter();
      uint16_t n = 0;
      if (k >= 0) c.Find<uint16_t>(counts[k], n);
      // The first group of a kind that has rows wins: of ТС groups with 0, 5 and 3 rows the second
      // is taken and the third counted in other. Its header position is kept for the load below.
      if (k >= 0 && at[k] < 0 && n > 0) {
        at[k] = header;
        rows[k] = std::min<int>(n, MaxOutputs);
      } else if (k < 0 || n > 0 || c.FieldSize(41) > 0) {
        ++other;  // an empty list of no names costs nothing
      }
    }
  }
  c.GroupStart = outerMark;
  // Blank strings still make the name list non-empty, which is what Rebuild tests, so the signal
  // list exists before its stored rows are read into it.
  for (int i = 0; i < rows[0]; ++i) OutTSNames << QString();
  for (int i = 0; i < rows[1]; ++i) OutTUNames << QString();
  Rebuild();
  UpdateCaption();
  for (auto [list, k] : {std::pair{ListTS, 0}, std::pair{ListTU, 1}})
    if (list && at[k] >= 0) {
      c.Pos = at[k];
      list->LoadConfig();
    }
  c.GroupStart = outerMark;
  ReportGroupsNotLoaded(c, QStringLiteral("Порт ") + Name, other);
  // The names come back with the lists: a later rebuild keeps them.
  for (auto [list, names] : {std::pair{ListTS, &OutTSNames}, std::pair{ListTU, &OutTUNames}})
    for (int i = 0; list && i < list->Count && i < names->size(); ++i)
      if (const TParam* p = list->Row(i)) (*names)[i] = p->DefName;
}
