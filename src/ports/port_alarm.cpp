#include "ports/port_alarm.h"

#include "link/controller_link.h"
#include "model/boxes.h"
#include "model/child_groups.h"
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tree.h"
#include "platform/codec.h"
#include "shell/models.h"
#include "shell/treeframe.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

// These numbers identify the fields inside the saved group, so SaveConfig and LoadConfig must
// share them and a changed value would no longer match existing files.
enum Tag : uint16_t {
  tagNumber = 1,
  tagActivation = 45,
  tagAlarmTime = 19,
  tagKeyCount = 20,
  tagKeys = 44,
  tagInputs = 102,
};

}  // namespace

TPortAlarm::TPortAlarm(TFrame1& frame, TreeNode* node) : TPort(frame.ctx(), node) {
  FrameClass = QStringLiteral("TPortAlarmFrame");
  Number = 1;
  Name = QStringLiteral("Порт доступа");
  ActiveImage = 28;
  if (Node) Node->setImages(30);
  UpdateCaption();
  KeyCount = 0;
  AlarmTime = 60;
  InterfaceMask = ifAlarm;
  for (PortMenuEntry& e : frame.PortMenu())
    if (e.tag == models::TagPortAlarm) e.enabled = false;
  if (!Node) return;

  ConfigTree& tree = ctx().tree;
  InputList = TParams::Create(pkTS, ctx(), tree.addChild(Node));
  InputList->Name = QStringLiteral("Входы");
  InputList->UpdateCaption();
  InputList->Owner = this;
  InputList->ListMode = lmReference;
  // Only twelve inputs exist: a thirteenth entry would have no input to stand for.
  InputList->MaxRows = InputCount;
  // A signal added later takes a free input; the others keep their numbers.
  InputList->FillsPlaceholders = true;

  auto own = [&](int kind, const QStringList& names) {
    TParams* list = TParams::Create(kind, ctx(), tree.addChild(Node));
    list->Owner = this;
    list->ListMode = lmOwn;
    list->Assign(names, Name);
    return list;
  };
  ListTS = own(pkTS, {QStringLiteral("Постановка на сигнализацию"), QStringLiteral("Работа оповещателя"),
                      QStringLiteral("Срабатывание сигнализации")});
  ListTU = own(pkTU, {QStringLiteral("Работа")});
  ListMTS = own(pkMTS, {QStringLiteral("Код ключа")});
}

// The limit is MaxName + 2 because the "1_" prefix takes two characters and must not cost the name
// any of its own.
void TPortAlarm::UpdateCaption() {
  if (Node) Node->setText(cp1251::storable(QStringLiteral("1_") + Name, MaxName + 2));
}

// Rows count from 0 and inputs from 1: index 0 gives "1", index 11 gives "12", and index 12 or a
// negative one gives an empty string.
QString TPortAlarm::GetParamAddress(int index) {
  return index >= 0 && index < InputCount ? QString::number(index + 1) : QString();
}

// InputList is left out because its rows only refer to storage signals; the three own lists are
// what this port contributes.
void TPortAlarm::CollectParams(ParamLists& lists) {
  if (ListTS && lists.TS) ListTS->AppendTo(*lists.TS);
  if (ListTU && lists.TU) ListTU->AppendTo(*lists.TU);
  if (ListMTS && lists.MTS) ListMTS->AppendTo(*lists.MTS);
}

void TPortAlarm::SetDefaults() {
  AlarmTime = 60;
  AlarmActivation = 0;
  KeyCount = 0;
}

bool TPortAlarm::InputHasSignal(int input) const {
  if (!InputList || input < 1 || input > InputCount) return false;
  const TParam* p = InputList->Row(input - 1);
  return p && !p->Name.isEmpty();
}

void TPortAlarm::ResolveParams() {
  if (InputList && InputList->NeedsBinding) InputList->BindToStorage();
  // The command's blocking links were read as storage positions like any own ТУ list's.
  if (ListTU && ListTU->NeedsBinding) ListTU->BindToStorage();
}

void TPortAlarm::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.Write<uint8_t>(tagNumber, Number);
  c.Write<uint32_t>(tagActivation, AlarmActivation);
  c.Write<uint16_t>(tagAlarmTime, AlarmTime);
  // KeyCount is a byte and can exceed the table, so the clamp keeps the write below from reading
  // past the end of Keys.
  const int keys = std::min<int>(KeyCount, MaxKeys);
  c.Write<uint8_t>(tagKeyCount, uint8_t(keys));
  c.WriteField(tagKeys, uint32_t(keys) * sizeof(int64_t), Keys.data());

  // An input without a signal is stored as -1; that covers empty rows, rows beyond the list's
  // count and the case without a storage.
  std::array<int16_t, InputCount> positions;
  positions.fill(-1);
  TStorage* s = ctx().Storage.get();
  for (int i = 0; InputList && s && i < InputCount && i < InputList->Count; ++i)
    if (InputList->Items[size_t(i)]) positions[size_t(i)] = int16_t(s->RelinkAndIndex(pkTS, InputList->Items[size_t(i)]));
  c.WriteField(tagInputs, sizeof(positions), positions.data());

  // The lists follow the port's fields in the order ТС, ТУ, МТС, and LoadConfig reads them back in
  // the same order.
  if (ListTS) ListTS->SaveConfig();
  if (ListTU) ListTU->SaveConfig();
  if (ListMTS) ListMTS->SaveConfig();
  c.EndGroup(start);
}

void TPortAlarm::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(tagNumber, Number);
  c.Find<uint32_t>(tagActivation, AlarmActivation);
  c.Find<uint16_t>(tagAlarmTime, AlarmTime);
  uint8_t stored = 0;
  c.Find<uint8_t>(tagKeyCount, stored);
  // The table holds 50 keys, and only whole keys the field holds count; keys
  // the field holds beyond the count or the table are said.
  const TConfig::Counted keys = c.CountedField(tagKeys, stored, int(sizeof(int64_t)), MaxKeys);
  Keys.fill(0);
  c.ReadCounted(tagKeys, keys, int(sizeof(int64_t)), Keys.data());
  KeyCount = uint8_t(keys.take);
  if (keys.cut()) c.ReportCounted(Name, QStringLiteral("ключей"), keys);

  std::array<int16_t, InputCount> positions;
  for (int i = 0; i < InputCount; ++i) positions[size_t(i)] = int16_t(i);
  c.FindField(tagInputs, sizeof(positions), positions.data());
  if (InputList) {
    for (int i = 0; i < InputList->Count; ++i) {
      TParam* p = InputList->Items[size_t(i)];
      InputList->Items[size_t(i)] = nullptr;
      InputList->ReleaseParam(p);
    }
    InputList->StagedNames.clear();
    InputList->Count = InputCount;
    for (int i = 0; i < InputCount; ++i) InputList->StorageIndex[size_t(i)] = positions[size_t(i)];
    InputList->NeedsBinding = true;
  }
  UpdateCaption();

  for (TParams* list : {ListTS, ListTU, ListMTS})
    if (list && c.PeekGroup() == list->KindInfo().GroupTag) list->LoadConfig();
  ReportGroupsLeft(c, Node ? Node->text() : Name);
}

std::optional<uint32_t> ReadLastKey(ControllerLink& link, Boxes& boxes) {
  if (!link.OpenControllerLink()) {
    if (link.ReportLinkErrors) {
      QString text = QStringLiteral("Ошибка при инициализации порта");
      if (!link.OpenError().isEmpty()) text += QLatin1Char('\r') + link.OpenError();
      boxes.ShowError(text);
    }
    return std::nullopt;
  }
  QByteArray data;
  if (!link.ReadMemory(0, 161, 4, &data) || data.size() < 4) {
    boxes.ShowError(QStringLiteral("Ошибка чтения"));
    link.CloseControllerLink();
    return std::nullopt;
  }
  // The four bytes are copied as they lie in memory, so the result equals the controller's
  // little-endian value on a little-endian host.
  uint32_t key = 0;
  std::memcpy(&key, data.constData(), 4);
  link.CloseControllerLink();
  return key;
}
