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
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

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
    if (errorText) *errorText = QStringLiteral("Файл \"%1\" не прочитан.").arg(QDir::toNativeSeparators(path));
    return false;
  }
  out = ReadAutomationOutputs(file);
  return true;
}

bool WriteExchangeFile(const TStorage& storage, const QString& path, QString* errorText) {
  IniFile file(path);
  // Rewriting a file that could not be read would lose its other sections.
  if (QFileInfo::exists(path) && !file.load()) {
    if (errorText) *errorText = QStringLiteral("Файл \"%1\" не прочитан.").arg(QDir::toNativeSeparators(path));
    return false;
  }
  QStringList names;
  for (const InputSection& s : kInputs) {
    const QString section = QString::fromLatin1(s.name);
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
    const TreeNode* ts = FindNode(ListTS);
    ListTU = make(pkTU, ts ? ts->index() + 1 : 0);
  }
  if (Node && !ListTS && !OutTSNames.isEmpty()) ListTS = make(pkTS, 0);
  for (auto [list, names] : {std::pair{ListTS, &OutTSNames}, std::pair{ListTU, &OutTUNames}}) {
    if (!list) continue;
    list->Assign(*names, QString());
    list->MarkAll();
  }
  frame_.RebuildStorage();
}

bool TPortAuto::ImportOutputs(const AutomationOutputs& outputs) {
  if (!outputs.HasTS && !outputs.HasTU && (ListTS || ListTU) &&
      ctx().boxes.AskYesNo(QStringLiteral("В файле нет разделов TS_out и TU_out.\rУдалить списки выходных сигналов?")) !=
          mrOk)
    return false;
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
  OutTSNames.clear();
  OutTUNames.clear();
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(tagNumber, Number);
  c.Find<uint8_t>(tagEnabled, AutoEnabled);
  auto count = [&](uint16_t tag, const QString& kind) {
    int32_t n = 0;
    c.Find<int32_t>(tag, n);
    if (n >= 0 && n <= MaxOutputs) return int(n);
    ctx().boxes.ShowError(QStringLiteral("Порт %1: записано %2 выходных %3, допустимо от 0 до %4")
                              .arg(Name)
                              .arg(n)
                              .arg(kind)
                              .arg(MaxOutputs));
    return std::clamp<int>(n, 0, MaxOutputs);
  };
  const int n = count(tagTSCount, ParamKindName(pkTS));
  const int m = count(tagTUCount, ParamKindName(pkTU));
  for (int i = 0; i < n; ++i) OutTSNames << QString();
  for (int i = 0; i < m; ++i) OutTUNames << QString();
  Rebuild();
  UpdateCaption();
  if (ListTS && c.PeekGroup() == ListTS->KindInfo().GroupTag) ListTS->LoadConfig();
  if (ListTU && c.PeekGroup() == ListTU->KindInfo().GroupTag) ListTU->LoadConfig();
  ReportGroupsLeft(c, Node ? Node->text() : Name);
  // The names come back with the lists: a later rebuild keeps them.
  for (auto [list, names] : {std::pair{ListTS, &OutTSNames}, std::pair{ListTU, &OutTUNames}})
    for (int i = 0; list && i < list->Count && i < names->size(); ++i)
      if (const TParam* p = list->Row(i)) (*names)[i] = p->DefName;
}
