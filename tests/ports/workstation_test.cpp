// The workstation under the IP port: creation values, its record group,
// addresses of its list rows, loading (also of older and newer records),
// duplication and the older-firmware defaults.
#include "workstation_fixture.h"

namespace {

}  // namespace

TEST_F(Workstation, NewWorkstationWritesGroup202InFieldOrder) {
  // Has to be set before add(): the new workstation takes it as its ASDU address, which is written
  // as field 108.
  processor().ControllerAddress = 5;
  TPC* pc = add();
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(children(ip().Node), (QStringList{"ТС", "ПЭВМ"}));
  EXPECT_EQ(children(pc->Node), (QStringList{"ТС", "ТУ", "ТИ", "ТИИ", "ТР", "МТС"}));
  EXPECT_EQ(pc->Node->imageIndex(), 15);
  EXPECT_EQ(pc->PopupMenu, PopupMenuId::DubbleDelMenu);
  EXPECT_EQ(pc->FrameClass, QStringLiteral("TPCFrame"));
  for (TParams* l : pc->SignalLists()) {
    EXPECT_EQ(l->ListMode, lmReference);
    EXPECT_EQ(l->Owner, pc);
  }
  // The port has a link signal as soon as the workstation exists, named by number because no place
  // is set.
  EXPECT_EQ(ip().LinkStatusList->Row(0)->Name, QStringLiteral("0_Порт_IP.связь_ПЭВМ_1"));

  // The order of the fields is part of the expected result. The address 0xC0A80100 is written low
  // byte first, and the timers take four bytes here. The single bytes agree with the blocks: 35 is
  // the interrogation type of block 45, 36 and 73 are the counts of 8.
  const Bytes fields = concat({
      field(48, {1}),
      field(77, names65({QString()})),
      field(49, {0x00, 0x01, 0xA8, 0xC0}),
      field(68, u32le(0)),
      field(108, u16le(5)),
      field(35, {1}),
      field(36, {8}),
      field(73, {8}),
      field(45, {8, 30, 0, 1, 21, 0}),
      field(46, {8, 11, 11, 0, 22, 0}),
      field(107, {8, 0, 0, 0, 23, 36}),
      field(18, u16le(100)),
      field(63, u32le(15000)),
      field(64, u32le(5000)),
      field(65, u32le(40000)),
      field(66, {12}),
      field(67, {8}),
      field(78, u16le(1)),
      field(10, u16le(0x2000)),
      field(100, u16le(0xC000)),
      field(12, u16le(0x6000)),
      field(11, u16le(0x4000)),
      field(76, u16le(0xA000)),
      field(51, u16le(0x8000)),
  });
  const Bytes b = save(*pc);
  ASSERT_GT(b.size(), 8 + fields.size());
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0xF1, 0xFF, 202, 0}));
  // The size covers the whole record: its own header, the fields and the list groups nested
  // inside.
  EXPECT_EQ(u32le(uint32_t(b.size())), Bytes(b.begin() + 4, b.begin() + 8));
  EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 8 + long(fields.size())), fields);
  // The lists follow; the empty МТС list writes no group.
  EXPECT_EQ(recordTags(b, 8 + fields.size()), (std::vector<int>{211, 212, 213, 214, 215}));
}

TEST_F(Workstation, RowsAreAddressedFromTheBaseOfTheirKindAndPlaceholdersKeepTheirPlace) {
  TPC* pc = add();
  pick(pc->ListTS, {0, 1, 2});
  pick(pc->ListTI, {});
  ASSERT_EQ(pc->ListTS->Count, 3);
  EXPECT_EQ(addresses(pc->ListTS), (QStringList{"8192", "8193", "8194"}));

  // An empty row in the middle: the rows below keep their addresses.
  frame.SelectNode(pc->ListTS->Node);
  // The empty row goes into the list whose node was selected just before, at index 1.
  ctx.Storage->AddFreeClick(1);
  ASSERT_EQ(pc->ListTS->Count, 4);
  EXPECT_TRUE(pc->ListTS->Row(1)->Name.isEmpty());
  EXPECT_EQ(addresses(pc->ListTS), (QStringList{"8192", "8193", "8194", "8195"}));
  // The third picked signal now sits in row 3, and the address follows the row: 8192 + 3 = 8195.
  // The placeholder uses up 8193.
  EXPECT_EQ(pc->ListTS->Row(3), diList()->Row(2));

  // Addresses are worked out from the current base, so changing it moves the rows already picked.
  pc->Bases.SetForKind(pkTS, 100);
  EXPECT_EQ(addresses(pc->ListTS), (QStringList{"100", "101", "102", "103"}));
  pc->ListTI->Count = 2;
  EXPECT_EQ(addresses(pc->ListTI), (QStringList{"16384", "16385"}));
}

TEST_F(Workstation, SavedAndLoadedWithItsListsAndAnEmptyMtsList) {
  TPC* pc = add();
  pc->Place = QStringLiteral("Диспетчерская");
  pc->PcAddress = 0x0A000001;
  pc->PcGateway = 0x0A0000FE;
  pc->AsduAddress = 300;
  pc->TiInterval = 250;
  pc->T1 = 30000;
  pc->T2 = 1000;
  // Needs more than sixteen bits, so a timer cut to two bytes would not come back intact.
  pc->T3 = 60000000;
  pc->K = 50;
  pc->W = 0;
  pc->Flags.Word = 6;
  // LegacyTiCount stays at 8 while the block gets 16, so after the load the two show where each
  // was read from.
  pc->Formats.TiFormat = {16, 36, 13, 35, 22, 0};
  pc->Bases.SetForKind(pkTU, 7);
  pick(pc->ListTS, {1, 4});
  // Place was assigned directly and not through the editor frame, so the link signals have to be
  // rebuilt here to take the new name.
  ip().RebuildLinkList();

  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  const std::vector<TPC*> ws = workstations();
  ASSERT_EQ(ws.size(), 1u);
  TPC* l = ws[0];
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Place, QStringLiteral("Диспетчерская"));
  EXPECT_EQ(l->PcAddress, 0x0A000001u);
  EXPECT_EQ(l->PcGateway, 0x0A0000FEu);
  EXPECT_EQ(l->AsduAddress, 300);
  EXPECT_EQ(l->TiInterval, 250);
  EXPECT_EQ(l->T1, 30000u);
  EXPECT_EQ(l->T2, 1000u);
  EXPECT_EQ(l->T3, 60000000u);
  EXPECT_EQ(l->K, 50);
  EXPECT_EQ(l->W, 0);
  EXPECT_EQ(l->Flags.Word, 6);
  EXPECT_EQ(l->Formats.TiFormat, (IecFormatBlock{16, 36, 13, 35, 22, 0}));
  // Loading takes the single-byte fields from the record, never from the blocks.
  EXPECT_EQ(l->Formats.LegacyTiCount, 8);
  EXPECT_EQ(l->Bases.ForKind(pkTU), 7);
  // The ТУ base was the one changed, so ТС has to come back with its creation base.
  EXPECT_EQ(l->Bases.ForKind(pkTS), 0x2000);
  ASSERT_EQ(l->ListTS->Count, 2);
  EXPECT_EQ(l->ListTS->Row(0), diList()->Row(1));
  EXPECT_EQ(l->ListTS->Row(1), diList()->Row(4));
  EXPECT_EQ(l->ListMTS->Count, 0);
  EXPECT_EQ(ip().LinkStatusList->Row(0)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_Диспетчерская"));
}

TEST_F(Workstation, OlderRecordWithoutBlocksOrPermissionsLoadsConverted) {
  processor().ControllerAddress = 9;
  // The format blocks and fields 108 and 78 are absent. The count in field 36 feeds two blocks, so
  // 16 lands in both ТС and ТИ, while the 5 in field 73 is replaced by 8.
  const Bytes record = group(202, {field(48, {1}), field(49, u32le(0xC0A8010A)), field(35, {30}), field(36, {16}),
                                   field(73, {5}), field(10, u16le(77))});
  TPC* pc = loadRecord(record);
  EXPECT_EQ(pc->PcAddress, 0xC0A8010Au);
  EXPECT_EQ(pc->AsduAddress, 9);  // no field 108: the controller address
  EXPECT_EQ(pc->Formats.TsFormat.InterrogationType, 30);
  EXPECT_EQ(pc->Formats.TsFormat.PerMessage, 16);
  EXPECT_EQ(pc->Formats.TiFormat.PerMessage, 16);
  EXPECT_EQ(pc->Formats.TiiFormat.PerMessage, 8);  // 5 is no choice of the field
  EXPECT_EQ(pc->Formats.LegacyTiiCount, 8);
  EXPECT_EQ(pc->Flags.Word, 1);  // file writing, commands and time synchronisation allowed
  EXPECT_EQ(pc->Bases.ForKind(pkTS), 77);
  // Field 10 carries the ТС base alone; a kind whose field is absent keeps its creation base.
  EXPECT_EQ(pc->Bases.ForKind(pkTI), 0x4000);
}

TEST_F(Workstation, ImageWithANewerFirstWorkstationLoadsBoth) {
  TPC* a = add();
  TPC* b = add();
  a->Place = QStringLiteral("Первая");
  b->Place = QStringLiteral("Вторая");
  b->K = 33;
  pick(a->ListTS, {0});
  pick(b->ListTS, {1});
  ip().RebuildLinkList();
  frame.ReadBackCurrent();
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("two.cfg")));

  // The first workstation's group claims a newer version; its list groups stay inside it.
  uint8_t* img = ctx.image.data();
  const QByteArray version = QByteArray::fromHex("f2ff3000090000000101");  // field 48 = 1, then 0x01
  int at = -1;
  // Stops at the first group with tag 202, because a found position ends the loop. The bound on i
  // + 16 keeps the byte patched below inside the image.
  for (int i = 0x90; i + 16 < ctx.ConfigImageSize && at < 0; ++i)
    if (img[i] == 0xF1 && img[i + 1] == 0xFF && img[i + 2] == 202 && img[i + 3] == 0) at = i;
  ASSERT_GT(at, 0);
  ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(img + at + 8), 9), version.left(9));
  // Eight bytes of group header and eight of field header lead to the version byte.
  img[at + 16] = 2;
  // The patched byte changes the sum, so it is worked out again before parsing.
  CalcCheckSum(img, ctx.ConfigImageSize, 1);

  ASSERT_TRUE(ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("two.cfg")));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия ПЭВМ")});
  const std::vector<TPC*> ws = workstations();
  // The refused workstation still exists, with its creation values and no rows. Its nested list
  // groups have to be skipped along with it, so that reading goes on at the second workstation's
  // group.
  ASSERT_EQ(ws.size(), 2u);
  EXPECT_TRUE(ws[0]->Place.isEmpty());
  EXPECT_EQ(ws[0]->ListTS->Count, 0);
  EXPECT_EQ(ws[1]->Place, QStringLiteral("Вторая"));
  EXPECT_EQ(ws[1]->K, 33);
  ASSERT_EQ(ws[1]->ListTS->Count, 1);
  EXPECT_EQ(ws[1]->ListTS->Row(0), diList()->Row(1));
  // Refusing a newer version does not count as a damaged image.
  EXPECT_FALSE(ctx.config.Damaged());
}

TEST_F(Workstation, DuplicateTakesSettingsAndSignalsButNotPlaceAsduFormatsOrFlags) {
  processor().ControllerAddress = 4;
  TPC* a = add();
  a->Place = QStringLiteral("Щит");
  a->PcAddress = 0x0A000009;
  a->AsduAddress = 77;
  a->T1 = 20000;
  a->K = 3;
  a->TiInterval = 900;
  a->Formats.TiFormat.CyclicType = 0;
  // The single byte gets 24 while the block's count stays 8. The duplicate takes the 24, yet its
  // block goes back to the default.
  a->Formats.LegacyTiCount = 24;
  a->Flags.Word = 0;
  a->Bases.SetForKind(pkTR, 5);
  pick(a->ListTS, {0, 3});
  a->ListTS->RowFlags[1] = 1;
  TParam* shared = diList()->Row(0);
  // Read after the pick, so the reference held by the first list is already in it and the
  // duplicate accounts for exactly one more.
  const uint32_t refs = shared->RefCount;

  // The duplicate is made from the selected node, so the source has to be selected first.
  frame.SelectNode(a->Node);
  frame.DubblePCClick();
  const std::vector<TPC*> ws = workstations();
  ASSERT_EQ(ws.size(), 2u);
  TPC* b = ws[1];
  EXPECT_EQ(b->PcAddress, 0x0A000009u);
  EXPECT_EQ(b->T1, 20000u);
  EXPECT_EQ(b->K, 3);
  EXPECT_EQ(b->TiInterval, 900);
  EXPECT_EQ(b->Formats.LegacyTiCount, 24);
  EXPECT_EQ(b->Bases.ForKind(pkTR), 5);
  EXPECT_TRUE(b->Place.isEmpty());
  // The controller's address, taken afresh instead of the 77 of the source.
  EXPECT_EQ(b->AsduAddress, 4);
  EXPECT_EQ(b->Formats.TiFormat, IecFormatBlock::DefaultTI());
  EXPECT_EQ(b->Flags.Word, 1);
  ASSERT_EQ(b->ListTS->Count, 2);
  // The signal itself is shared between both lists, while the row flags are carried over with the
  // rows.
  EXPECT_EQ(b->ListTS->Row(0), shared);
  EXPECT_EQ(b->ListTS->RowFlags[1], 1);
  EXPECT_EQ(shared->RefCount, refs + 1);
  EXPECT_EQ(ip().LinkStatusList->Count, 2);
  EXPECT_EQ(ip().LinkStatusList->Row(1)->DefName, QStringLiteral("0_Порт_IP.связь_ПЭВМ_2"));
}

TEST_F(Workstation, OlderFirmwareDefaultsReachWorkstationsOnlyAmongTag202Items) {
  TPC* pc = add();
  // Another item class with the workstation's tag (a Modbus device) under a port.
  frame.PendingTag = 102;
  TItem* port = frame.AddPort();
  ASSERT_NE(port, nullptr);
  auto* other = new FakeWorkstation(ctx, ctx.tree.addChild(port->Node));
  // This object has the workstation's tag but is not a TPC. Defaults handed out by tag alone would
  // write format bytes into an object of another class, so its address is checked below for being
  // unchanged.
  other->TypeId = 202;
  ctx.Ident.Major = 1;
  controller().ApplyModel();
  // Compared with the creation values, sporadic goes from 11 to 0, interrogation from 0 to 11 and
  // the ТИИ interrogation from 0 to 36. The control-point port gets other defaults for the same
  // major version: 11, 11 and 0 for ТИ, and 0 for the ТИИ interrogation.
  EXPECT_EQ(pc->Formats.TiFormat.SporadicType, 0);
  EXPECT_EQ(pc->Formats.TiFormat.CyclicType, 11);
  EXPECT_EQ(pc->Formats.TiFormat.InterrogationType, 11);
  EXPECT_EQ(pc->Formats.TiiFormat.InterrogationType, 36);
  EXPECT_EQ(other->Address, 0xC0A80100u);
}
