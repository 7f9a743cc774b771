// The IP port: defaults, its record group, the link-status list and the workstation hook.
#include "model/records_bytes.h"
#include "ports_fixture.h"
#include "support/image_patch.h"

#include <QByteArray>

namespace {

constexpr uint32_t ip4(int a, int b, int c, int d) {
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

Bytes gsmText(const QString& s) {
  // A text field takes 17 bytes: a length byte and 16 bytes of code page 1251, zero-filled.
  // "секрет" gives 6, its six bytes and ten zeros. The text must encode to 16 bytes or fewer, as
  // the copy has no bound of its own.
  Bytes b(17, 0);
  const QByteArray enc = cp1251::encode(s);
  b[0] = uint8_t(enc.size());
  std::memcpy(b.data() + 1, enc.constData(), size_t(enc.size()));
  return b;
}

class IpPort : public PortsTest {
protected:
  Bytes saveIp() {
    ctx.config.StartWrite(0, 1 << 16);
    ip().SaveConfig();
    return Bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  }
};

}  // namespace

TEST_F(IpPort, IsTheProcessorsFirstPortWithItsCreationValues) {
  TPortIP& p = ip();
  EXPECT_EQ(proc()->child(0)->text(), QStringLiteral("0_Порт_IP"));
  EXPECT_EQ(p.TypeId, 100);
  EXPECT_EQ(p.Number, 255);
  EXPECT_EQ(p.InterfaceMask, ifIP);
  EXPECT_EQ(p.PopupMenu, PopupMenuId::AddPCMenu);
  EXPECT_EQ(p.LinkedBlock, ctx.CurrentBoard);
  EXPECT_EQ(proc()->child(0)->imageIndex(), 14);
  EXPECT_EQ(p.Lan1Address, ip4(192, 168, 1, 222));
  EXPECT_EQ(p.Lan2Address, ip4(192, 168, 1, 222));
  EXPECT_EQ(p.GsmAuth, 1);
  EXPECT_EQ(p.GsmNetwork, 0);
  EXPECT_EQ(p.PcCount, 0);
  EXPECT_EQ(p.LinkStatusList, nullptr);
}

TEST_F(IpPort, NewConfigurationWritesGroup100InFieldOrder) {
  ip().Lan2Address = ip4(1, 2, 3, 4);
  ip().Lan1Gateway = ip4(9, 9, 9, 9);
  ip().GsmApn = QStringLiteral("internet");
  frame.ResetTree();
  TPortIP& p = ip();
  EXPECT_EQ(p.Lan2Address, ip4(192, 168, 2, 1));
  EXPECT_EQ(p.Lan1Gateway, 0u);
  EXPECT_EQ(p.GsmApn, QStringLiteral("internet"));  // New resets only the networks
  p.GsmApn.clear();
  p.Lan1Address = ip4(10, 0, 0, 1);

  const Bytes expected = record(0xFFF1, 100, concat({
      field(48, {1}),
      field(49, {0x01, 0x00, 0x00, 0x0A}),
      field(50, {0x00, 0xFF, 0xFF, 0xFF}),
      field(68, {0, 0, 0, 0}),
      field(103, {0x01, 0x02, 0xA8, 0xC0}),
      field(104, {0x00, 0xFF, 0xFF, 0xFF}),
      field(105, {0, 0, 0, 0}),
      field(53, gsmText({})),
      field(41, gsmText({})),
      field(34, gsmText({})),
      field(8, {1}),
      field(112, {0}),
      field(20, {0}),
  }));
  EXPECT_EQ(saveIp(), expected);
}

TEST_F(IpPort, GsmTextsAndThePasswordTravelInTheImage) {
  ip().GsmUser = QStringLiteral("оператор");
  ip().GsmPassword = QStringLiteral("секрет");
  const Bytes bytes = saveIp();
  const Bytes pass = field(34, gsmText(QStringLiteral("секрет")));
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), pass.begin(), pass.end()), bytes.end());

  // Reading starts behind the group's 8-byte header. The password is cleared in between, so the
  // value checked afterwards has to come from the image.
  ctx.config.StartRead(8, int(bytes.size()));
  ip().GsmPassword.clear();
  ip().LoadConfig();
  EXPECT_EQ(ip().GsmPassword, QStringLiteral("секрет"));
  EXPECT_EQ(ip().GsmUser, QStringLiteral("оператор"));
}

TEST_F(IpPort, LinkStatusListFollowsTheWorkstations) {
  FakeWorkstation* first = addWorkstation();
  ASSERT_NE(first, nullptr);
  TPortIP& p = ip();
  EXPECT_EQ(p.PcCount, 1);
  ASSERT_NE(p.LinkStatusList, nullptr);
  EXPECT_EQ(proc()->child(0)->firstChild()->data(), p.LinkStatusList);
  EXPECT_EQ(children(p.Node), (QStringList{"ТС", "ПЭВМ"}));
  EXPECT_EQ(p.LinkStatusList->ListMode, lmOwn);
  ASSERT_EQ(p.LinkStatusList->Count, 1);
  TParam* link = p.LinkStatusList->Row(0);
  EXPECT_EQ(link->Name, QStringLiteral("0_Порт_IP.связь_ПЭВМ_1"));
  EXPECT_EQ(ctx.Storage->FindByDefName(pkTS, QStringLiteral("0_Порт_IP.связь_ПЭВМ_1")), link);

  // Place is set with no rebuild of its own; adding the second workstation brings the list up to
  // date, the first name included: 1 becomes Щит.
  first->Place = QStringLiteral("Щит");
  addWorkstation(QStringLiteral("Диспетчерская"));
  EXPECT_EQ(p.PcCount, 2);
  ASSERT_EQ(p.LinkStatusList->Count, 2);
  EXPECT_EQ(p.LinkStatusList->Row(0)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Щит"));
  EXPECT_EQ(p.LinkStatusList->Row(1)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Диспетчерская"));
  EXPECT_EQ(p.GetLinkName(3), QString());
  // The link-status signals come after the board signals in the ТС collection.
  const int diCount = diList()->Count;
  EXPECT_EQ(storage(pkTS)->Row(diCount), p.LinkStatusList->Row(0));

  // Deleting both workstations: the list goes when the IP port is shown.
  for (int i = 0; i < 2; ++i) {
    // The link list is the first child, so the last child is a workstation in both rounds. When no
    // workstation is left the list goes too, and its signals leave the storage.
    frame.SelectNode(p.Node->lastChild());
    frame.DeleteCurrent();
  }
  EXPECT_EQ(p.PcCount, 0);
  EXPECT_EQ(p.LinkStatusList, nullptr);
  EXPECT_EQ(p.Node->count(), 0);
  EXPECT_EQ(ctx.Storage->FindByName(pkTS, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Щит")), nullptr);
}

// A workstation's link signal is renamed with its place, before and after a
// save and reopen: the signal stays, and so do the lists that refer to it
// (another workstation's ТС list, an access-port input) and the positions
// they save. A name the user gave the signal stays too.
TEST_F(IpPort, APlaceRenamesTheLinkSignalAndItsReferencesStay) {
  addWorkstation();
  FakeWorkstation* b = addWorkstation();
  TParam* link = ip().LinkStatusList->Row(0);
  link->Selected = true;
  ctx.Storage->ActivePage = pkTS - 1;
  for (TParams* list : {b->ListTS, alarm()->InputList}) {
    frame.SelectNode(list->Node);
    ctx.Storage->AddSelectClick();
  }
  link->Selected = false;
  // Looks the workstation up in the tree at each use, since the pointers taken above may not
  // outlive a save and reopen. The + 1 steps over the link list at child 0.
  auto ws = [&](int i) { return dynamic_cast<FakeWorkstation*>(ip().Node->child(i + 1)->data()); };

  const struct Step {
    const char* place;  // set as the frame's read-back sets it; nullptr: save and reopen
    const char* name;
  } steps[] = {
      {"Щит", "0_Порт_IP.связь_ПЭВМ_Щит"},
      {nullptr, "0_Порт_IP.связь_ПЭВМ_Щит"},
      {"Диспетчерская", "0_Порт_IP.связь_ПЭВМ_Диспетчерская"},
      {nullptr, "0_Порт_IP.связь_ПЭВМ_Диспетчерская"},
      {"", "0_Порт_IP.связь_ПЭВМ_1"},
  };
  // The steps run on one model and build on each other: a place, a reopening, another place, a
  // reopening, and last an empty place, which brings back the numbered name. Rows are compared as
  // pointers, so the two lists have to hold the very signal that the link list holds.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.place ? step.place : "reopened");
    if (step.place) {
      ws(0)->Place = QString::fromUtf8(step.place);
      ip().RebuildLinkList();
    } else {
      ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
    }
    ASSERT_NE(ip().LinkStatusList, nullptr);
    ASSERT_EQ(ip().LinkStatusList->Count, 2);
    TParam* now = ip().LinkStatusList->Row(0);
    EXPECT_EQ(now->Name, QString::fromUtf8(step.name));
    EXPECT_EQ(now->DefName, QString::fromUtf8(step.name));
    EXPECT_EQ(ws(1)->ListTS->Row(0), now);
    EXPECT_EQ(alarm()->InputList->Row(0), now);
    EXPECT_EQ(ip().LinkStatusList->Row(1)->Name, QStringLiteral("0_Порт_IP.связь_ПЭВМ_2"));
  }
  // A user name stays through a change of place.
  ip().LinkStatusList->Row(0)->Name = QStringLiteral("0_Порт_IP.Связь с АРМ");
  // Name now differs from the default, which marks it as the user's. RebuildLinkList therefore has
  // to leave it alone when the place changes.
  ws(0)->Place = QStringLiteral("Щит");
  ip().RebuildLinkList();
  EXPECT_EQ(ip().LinkStatusList->Row(0)->Name, QStringLiteral("0_Порт_IP.Связь с АРМ"));
  EXPECT_EQ(ws(1)->ListTS->Row(0), ip().LinkStatusList->Row(0));
}

TEST_F(IpPort, SavedAndLoadedWithWorkstationsAndUserNames) {
  TPortIP* p = &ip();
  p->Lan1Address = ip4(10, 1, 2, 3);
  p->Lan2Address = ip4(10, 1, 3, 3);
  p->Lan2Gateway = ip4(10, 1, 2, 254);
  p->GsmApn = QStringLiteral("apn.example");
  p->GsmUser = QStringLiteral("user");
  p->GsmPassword = QStringLiteral("pass");
  p->GsmAuth = 3;
  p->GsmNetwork = 4;
  FakeWorkstation* a = addWorkstation(QStringLiteral("Щит"));
  addWorkstation();
  a->Address = ip4(192, 168, 1, 7);
  // The first workstation receives two board signals.
  frame.SelectNode(a->ListTS->Node);
  ctx.Storage->ActivePage = 0;
  diList()->Row(2)->Selected = diList()->Row(5)->Selected = true;
  ctx.Storage->AddSelectClick();
  ASSERT_EQ(a->ListTS->Count, 2);
  p->LinkStatusList->Row(1)->Name = QStringLiteral("Связь с АРМ");

  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  p = &ip();
  EXPECT_EQ(p->Lan1Address, ip4(10, 1, 2, 3));
  EXPECT_EQ(p->Lan2Address, ip4(10, 1, 3, 3));
  EXPECT_EQ(p->Lan2Gateway, ip4(10, 1, 2, 254));
  EXPECT_EQ(p->GsmApn, QStringLiteral("apn.example"));
  EXPECT_EQ(p->GsmUser, QStringLiteral("user"));
  EXPECT_EQ(p->GsmPassword, QStringLiteral("pass"));
  EXPECT_EQ(p->GsmAuth, 3);
  EXPECT_EQ(p->GsmNetwork, 4);
  EXPECT_EQ(p->PcCount, 2);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "ПЭВМ", "ПЭВМ"}));
  EXPECT_TRUE(p->Node->expanded());
  const std::vector<TPort*> ws = p->Workstations();
  ASSERT_EQ(ws.size(), 2u);
  auto* a2 = static_cast<FakeWorkstation*>(ws[0]);
  EXPECT_EQ(a2->Place, QStringLiteral("Щит"));
  EXPECT_EQ(a2->Address, ip4(192, 168, 1, 7));
  ASSERT_EQ(a2->ListTS->Count, 2);
  EXPECT_EQ(a2->ListTS->Row(0), diList()->Row(2));
  EXPECT_EQ(a2->ListTS->Row(1), diList()->Row(5));
  // Default names follow the workstations; the user's name survives.
  ASSERT_EQ(p->LinkStatusList->Count, 2);
  // A workstation with a place gives its link signal that name; one without gets its number, so
  // the second is "связь_ПЭВМ_2". DefName follows this rule even where the user has changed Name.
  EXPECT_EQ(p->LinkStatusList->Row(0)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Щит"));
  EXPECT_EQ(p->LinkStatusList->Row(0)->Name, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Щит"));
  EXPECT_EQ(p->LinkStatusList->Row(1)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_2"));
  EXPECT_EQ(p->LinkStatusList->Row(1)->Name, QStringLiteral("Связь с АРМ"));
  EXPECT_NE(ctx.Storage->FindByName(pkTS, QStringLiteral("Связь с АРМ")), nullptr);
}

TEST_F(IpPort, DuplicateSharesTheSignalsAndNotThePlace) {
  FakeWorkstation* a = addWorkstation(QStringLiteral("Щит"));
  a->Address = ip4(10, 0, 0, 9);
  frame.SelectNode(a->ListTS->Node);
  diList()->Row(0)->Selected = true;
  ctx.Storage->AddSelectClick();
  ctx.Storage->AddFreeClick(1);
  a->ListTS->RowFlags[0] = 1;
  TParam* shared = diList()->Row(0);
  // One reference belongs to the board's list and one to this workstation's. The duplicate adds a
  // third, and deleting it brings the count back to 2.
  ASSERT_EQ(shared->RefCount, 2u);

  frame.SelectNode(a->Node);
  // The copy takes the address, the rows and the row flags but not the place, so its link signal
  // gets the numbered default name.
  frame.DubblePCClick();
  TPortIP& p = ip();
  ASSERT_EQ(p.Workstations().size(), 2u);
  auto* b = static_cast<FakeWorkstation*>(p.Workstations()[1]);
  EXPECT_EQ(b->Address, ip4(10, 0, 0, 9));
  EXPECT_TRUE(b->Place.isEmpty());
  ASSERT_EQ(b->ListTS->Count, 2);
  EXPECT_EQ(b->ListTS->Row(0), shared);
  EXPECT_EQ(b->ListTS->Row(1), a->ListTS->Row(1));
  EXPECT_EQ(b->ListTS->RowFlags[0], 1);
  EXPECT_EQ(shared->RefCount, 3u);
  EXPECT_EQ(p.PcCount, 2);
  ASSERT_EQ(p.LinkStatusList->Count, 2);
  EXPECT_EQ(p.LinkStatusList->Row(1)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_2"));

  // Freeing the copy gives its references back.
  frame.SelectNode(b->Node);
  frame.DeleteCurrent();
  EXPECT_EQ(shared->RefCount, 2u);
}

TEST_F(IpPort, NewerRecordVersionIsRefusedAndKeepsTheValues) {
  ctx.config.StartWrite(0, 4096);
  const int start = ctx.config.BeginItem(100, 2);
  ctx.config.Write<uint32_t>(49, ip4(1, 1, 1, 1));
  ctx.config.EndGroup(start);
  ctx.config.StartRead(8, ctx.config.Pos);
  ip().LoadConfig();
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия 0_Порт_IP")});
  EXPECT_EQ(ip().Lan1Address, ip4(192, 168, 1, 222));
}

TEST_F(IpPort, WithoutAWorkstationClassNothingIsAddedAndLaterGroupsStillLoad) {
  addWorkstation(QStringLiteral("Щит"));
  addWorkstation();
  alarm()->KeyCount = 1;
  alarm()->Keys[0] = 777;
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("a.cfg")));
  // The image holds two workstations and is copied out of the first model, to be loaded into
  // another that cannot create them.
  const QByteArray image(reinterpret_cast<const char*>(ctx.image.data()), ctx.ConfigImageSize);

  RecordingBoxes boxes2;
  ModelContext ctx2{&boxes2};
  // The second registry knows the shell and port items but no workstation class. Each object here
  // is built on ones above it, so their order has to stay.
  ItemRegistry registry2;
  RegisterShellItems(registry2);
  RegisterPortItems(registry2);
  TFrame1 frame2{ctx2, registry2};
  frame2.CreateTree();
  ShellConfigurationRoot root2{frame2};
  auto& ip2 = *dynamic_cast<TPortIP*>(ctx2.tree.root()->firstChild()->firstChild()->data());
  EXPECT_FALSE(ip2.CanAddDevice(0));
  ip2.AddDevice(0);
  EXPECT_EQ(ip2.Node->count(), 0);

  std::memcpy(ctx2.image.data(), image.constData(), size_t(image.size()));
  ASSERT_TRUE(ParseImage(ctx2, root2, int(image.size()), QStringLiteral("a.cfg")));
  // The port is looked up again, since parsing may have replaced the one behind ip2.
  auto& ip3 = *dynamic_cast<TPortIP*>(ctx2.tree.root()->firstChild()->firstChild()->data());
  EXPECT_TRUE(ip3.Workstations().empty());
  auto* alarm2 = dynamic_cast<TPortAlarm*>(ctx2.tree.root()->firstChild()->child(1)->data());
  ASSERT_NE(alarm2, nullptr);
  // The access port is saved behind the IP port and its workstations. Its key arrives only if the
  // reader steps over the skipped groups by their full length.
  EXPECT_EQ(alarm2->KeyCount, 1);
  EXPECT_EQ(alarm2->Keys[0], 777);
  EXPECT_FALSE(ctx2.config.Damaged());
}

TEST_F(IpPort, AStoredCountOtherThanTheWorkstationsPresentTakesOnlyItsOwnGroups) {
  // More counted than present: nothing is lost, the count is the
  // workstations present (no link entry without a workstation) and the next
  // port still loads; fewer counted: the rest is not loaded, and the load says so.
  const struct Case {
    uint8_t count;
    size_t loaded;
    QStringList errors;
    QStringList links;  // the link-status list's names afterwards
  } cases[] = {
      {3, 1, {}, {QStringLiteral("0_Порт_IP.связь_ПЭВМ_Щит")}},
      {0, 0, {QStringLiteral("0_Порт_IP: ПЭВМ из файла не загружены (1).")}, {}},
  };
  addWorkstation(QStringLiteral("Щит"));
  alarm()->KeyCount = 1;
  alarm()->Keys[0] = 777;
  // Each case saves what the one before loaded: one workstation.
  for (const Case& c : cases) {
    ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("a.cfg")));
    ImagePatch img{ctx, ctx.ConfigImageSize};
    const std::vector<int> ipGroups = img.groups(TPortIP::GroupTag);
    ASSERT_EQ(ipGroups.size(), 1u);
    // This is a position in the image and not the count itself; the byte there is then
    // overwritten. The call of seal() follows that change and comes before ParseImage.
    const int count = img.field(ipGroups[0], 20);
    ASSERT_GT(count, 0);
    img.data()[count] = c.count;
    img.seal();
    boxes.reset();
    ASSERT_TRUE(ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("a.cfg"))) << int(c.count);
    EXPECT_EQ(ip().Workstations().size(), c.loaded) << int(c.count);
    // PcCount is the number loaded and not the number stored: a stored 3 with one workstation
    // gives 1.
    EXPECT_EQ(ip().PcCount, c.loaded) << int(c.count);
    QStringList links;
    // With no workstation the list is null, as in the zero case, so the loop tests it first.
    for (int i = 0; ip().LinkStatusList && i < ip().LinkStatusList->Count; ++i)
      links << ip().LinkStatusList->Items[size_t(i)]->Name;
    EXPECT_EQ(links, c.links) << int(c.count);
    EXPECT_EQ(boxes.errors().size(), c.errors.size()) << int(c.count);
    for (const QString& e : c.errors)
      EXPECT_TRUE(!boxes.errors().isEmpty() && boxes.errors()[0].startsWith(e)) << boxes.errors().join('|').toStdString();
    EXPECT_EQ(ctx.config.Skipped(), !c.errors.isEmpty()) << int(c.count);
    EXPECT_EQ(alarm()->KeyCount, 1) << int(c.count);
    EXPECT_EQ(alarm()->Keys[0], 777u) << int(c.count);
  }
}

TEST_F(IpPort, CopyParamsCountsEveryReferenceAndReleasesTheOldRows) {
  TParams* from = TParams::Create(pkTS, ctx, nullptr);
  TParams* to = TParams::Create(pkTS, ctx, nullptr);
  from->ListMode = to->ListMode = lmReference;
  TParam* a = diList()->Row(0);
  TParam* b = diList()->Row(1);
  a->AddRef();
  from->Items[0] = a;
  // Items are set by index and Count separately, bypassing the list's own methods, so references
  // are added by hand. Count 2 with only row 0 filled makes row 1 an empty row, which the copy has
  // to keep.
  from->Count = 2;  // row 1 empty
  b->AddRef();
  to->Items[0] = b;
  to->Count = 1;
  // The first signal has one reference from the board, one from the source list and now one from
  // the copy, 3 in all. The second loses the one held by the overwritten row and falls from 2 to
  // 1. Deleting both lists then returns two references of the first, which leaves 1.
  TPortIP::CopyParams(*from, *to);
  EXPECT_EQ(to->Count, 2);
  EXPECT_EQ(to->Items[0], a);
  EXPECT_EQ(to->Items[1], nullptr);
  EXPECT_EQ(a->RefCount, 3u);
  EXPECT_EQ(b->RefCount, 1u);
  delete to;
  delete from;
  EXPECT_EQ(a->RefCount, 1u);
}
