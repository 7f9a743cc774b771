// The control-point port and the IEC-104 serial port on a COM board:
// creation values and record groups, loading of older, foreign and newer
// records, the board link, the round trip through an image, the address
// column, the older-firmware defaults, the timer limit and the ТИ period.
#include "model/records_bytes.h"
#include "ports/port_mek104.h"
#include "ports/port_pu.h"
#include "ports_fixture.h"
#include "shell/proc.h"

namespace {

// The first payload byte of field `tag` among the fields of the group that starts `b`, or -1.
int fieldByte(const Bytes& b, uint16_t tag) {
  // The scan starts behind the 8-byte group header. A field has an 8-byte header of its own: a
  // 16-bit marker, a 16-bit tag and a 32-bit length, low byte first. The loop condition keeps the
  // whole header inside the buffer.
  for (size_t at = 8; at + 8 <= b.size();) {
    // Fields carry the marker 0xFFF2 and groups 0xFFF1, so the scan ends at the first nested group
    // and a field inside a signal list is not mistaken for the port's own.
    if ((b[at] | b[at + 1] << 8) != 0xFFF2) return -1;
    if ((b[at + 2] | b[at + 3] << 8) == tag) return b[at + 8];
    // The stored length includes the header: a field with one payload byte has length 9, and
    // adding it lands on the next field.
    at += size_t(b[at + 4]) | size_t(b[at + 5]) << 8 | size_t(b[at + 6]) << 16 | size_t(b[at + 7]) << 24;
  }
  return -1;
}

// Saves or loads one port on its own through the shared image buffer, without building a whole
// configuration. save() copies its bytes out, so its result outlives the next use of the buffer.
class UpstreamSerial : public PortsTest {
protected:
  TProc& processor() { return *dynamic_cast<TProc*>(proc()->data()); }
  Bytes save(TPort& port) {
    ctx.config.StartWrite(0, 1 << 20);
    port.SaveConfig();
    // Writing began at the front of the image, so Pos is now the number of bytes written.
    return Bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  }
  // Loads one port record into a fresh port of its class under the processor.
  template <typename P>
  P* loadRecord(const Bytes& record) {
    // Each call adds another port and leaves the earlier ones under the processor, so boards they
    // have taken stay taken.
    P* p = addPort<P>();
    std::copy(record.begin(), record.end(), ctx.image.data());
    ctx.config.StartRead(0, int(record.size()));
    ctx.config.MarkGroup();
    // LoadConfig expects the cursor on the port's own group, which this step reaches.
    ctx.config.NextGroup();
    p->LoadConfig();
    return p;
  }
  template <typename P>
  std::vector<P*> ports() {
    // Collects the ports in tree order; children of other classes fail the cast and are passed
    // over.
    std::vector<P*> out;
    for (int i = 0; i < proc()->count(); ++i)
      if (auto* p = dynamic_cast<P*>(proc()->child(i)->data())) out.push_back(p);
    return out;
  }
};

}  // namespace

TEST_F(UpstreamSerial, NewControlPointPortWritesGroup101WithSingleByteFieldsFromTheBlocks) {
  processor().ControllerAddress = 0x105;  // the addresses take its low byte
  auto* pu = addPort<TPortPU>();
  ASSERT_NE(pu, nullptr);
  EXPECT_EQ(pu->Node->text(), QStringLiteral("2_Порт ПУ"));
  EXPECT_EQ(children(pu->Node), (QStringList{"ТС", "ТУ", "ТИ", "ТИИ", "ТР", "МТС"}));
  EXPECT_EQ(pu->Node->imageIndex(), 0);
  EXPECT_EQ(pu->InterfaceMask, 7);
  EXPECT_EQ(pu->PopupMenu, PopupMenuId::DeleteMenu);
  for (TParams* l : pu->SignalLists()) {
    EXPECT_EQ(l->ListMode, lmReference);
    EXPECT_EQ(l->Owner, pu);
  }
  // The board must be linked before saving, as field 30 stores its number. The link also changes
  // the node's picture.
  ASSERT_TRUE(pu->AttachFromCombo(1, com(1)));
  EXPECT_EQ(pu->Node->imageIndex(), 13);

  // The order counts as well as the content: the fields are joined into one run of bytes and
  // compared as a whole.
  const Bytes fields = concat({
      field(48, {1}),
      field(77, names65({QString()})),
      field(1, {2}),
      field(27, {2}),
      field(30, {com(1)->Number}),
      // Created as 30, 2, 8; a record written from the blocks never contradicts them.
      field(35, {1}),
      field(36, {2}),
      field(73, {4}),
      field(45, {8, 30, 0, 1, 21, 0}),
      field(46, {8, 11, 11, 0, 22, 0}),
      field(107, {4, 0, 0, 0, 23, 36}),
      field(109, {5}),
      field(108, {5}),
      field(78, u16le(0)),
      field(10, u16le(0x2000)),
      field(100, u16le(0xC000)),
      field(12, u16le(0x6000)),
      field(11, u16le(0x4000)),
      field(76, u16le(0xA000)),
      field(51, u16le(0x8000)),
  });
  const Bytes b = save(*pu);
  // Checked first because the slices below would run past the end of a shorter record.
  ASSERT_GT(b.size(), 8 + fields.size());
  // The marker 0xFFF1 and the group's tag, both low byte first. The four length bytes that follow
  // are not compared here.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0xF1, 0xFF, 101, 0}));
  EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 8 + long(fields.size())), fields);
  // Behind the port's own fields come the groups of its signal lists.
  EXPECT_EQ(recordTags(b, 8 + fields.size()), (std::vector<int>{211, 212, 213, 214, 215}));

  // Cyclic ТИ off, one ТИ per message: the older ТИ byte follows.
  pu->Formats.TiFormat.CyclicType = 0;
  EXPECT_EQ(fieldByte(save(*pu), 36), 0);
  // Field 36 is worked out from the ТИ block: cyclic type 0 gives 0, otherwise one ТИ per message
  // gives 1, and the eight of a new port gave 2. Fields 35 and 73 repeat the ТС interrogation type
  // and the ТИИ count.
  pu->Formats.TiFormat = {1, 11, 11, 0, 22, 0};
  pu->Formats.TsFormat.InterrogationType = 30;
  pu->Formats.TiiFormat.PerMessage = 8;
  const Bytes again = save(*pu);
  EXPECT_EQ(fieldByte(again, 36), 1);
  EXPECT_EQ(fieldByte(again, 35), 30);
  EXPECT_EQ(fieldByte(again, 73), 8);
}

TEST_F(UpstreamSerial, NewIec104SerialPortWritesGroup119) {
  auto* mek = addPort<TPortMEK104>();
  ASSERT_NE(mek, nullptr);
  EXPECT_EQ(mek->Node->text(), QStringLiteral("2_Порт МЭК 870-5-104 (RS)"));
  EXPECT_EQ(children(mek->Node), (QStringList{"ТС", "ТУ", "ТИ", "ТИИ", "ТР", "МТС"}));
  EXPECT_EQ(mek->InterfaceMask, 3);
  ASSERT_TRUE(mek->AttachFromCombo(1, com(0)));
  EXPECT_EQ(mek->Node->imageIndex(), 2);

  // Unlike the control-point port, this one writes no format blocks: fields 35, 36 and 73 are the
  // settings themselves, so a new port stores 30, 16 and 8 unchanged.
  const Bytes fields = concat({
      field(48, {1}),
      field(77, names65({QString()})),
      field(1, {2}),
      field(30, {com(0)->Number}),
      field(35, {30}),
      field(36, {16}),
      field(73, {8}),
      field(18, u16le(1000)),
      field(63, u16le(15000)),
      field(64, u16le(5000)),
      field(65, u16le(40000)),
      field(66, {12}),
      field(67, {8}),
      field(79, {1}),
      field(78, u16le(1)),
  });
  const Bytes b = save(*mek);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0xF1, 0xFF, 119, 0}));
  EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 8 + long(fields.size())), fields);
  EXPECT_EQ(recordTags(b, 8 + fields.size()), (std::vector<int>{211, 212, 213, 214, 215}));
}

TEST_F(UpstreamSerial, OlderControlPointRecordsConvertAndMissingAddressesTakeTheControllerAddress) {
  processor().ControllerAddress = 300;
  struct Case {
    const char* what;
    Bytes fields;
    uint8_t tsQuery, tiCount, tiCyclic, tiiCount;
  };
  // Field 36 yields two settings: 0 gives 8 per message with cyclic sending off, 1 gives one per
  // message, 2 gives eight, the last two with cyclic type 11. ТС queries other than 30 become 1,
  // here 7 and 9. A ТИИ count of 5 is not accepted and becomes 4.
  const Case cases[] = {
      {"36 = 0: cyclic ТИ off", concat({field(35, {30}), field(36, {0}), field(73, {8})}), 30, 8, 0, 8},
      {"35 = 7 is ТС (1,3)", concat({field(35, {7}), field(36, {1}), field(73, {1})}), 1, 1, 11, 1},
      {"73 outside 1, 4, 8", concat({field(35, {9}), field(36, {2}), field(73, {5})}), 1, 8, 11, 4},
  };
  for (const Case& c : cases) {
    // The record has no address, flag or board fields, so the port must end with the controller's
    // low byte in both addresses, zero flags and no link.
    auto* pu = loadRecord<TPortPU>(group(101, {field(48, {1}), field(27, {1}), c.fields}));
    EXPECT_EQ(pu->Formats.TsFormat.InterrogationType, c.tsQuery) << c.what;
    EXPECT_EQ(pu->Formats.TiFormat.PerMessage, c.tiCount) << c.what;
    EXPECT_EQ(pu->Formats.TiFormat.CyclicType, c.tiCyclic) << c.what;
    EXPECT_EQ(pu->Formats.TiiFormat.PerMessage, c.tiiCount) << c.what;
    EXPECT_EQ(pu->Protocol, 1);
    EXPECT_EQ(pu->LinkAddress, 44) << c.what;  // 300 & 0xFF
    EXPECT_EQ(pu->AsduAddress, 44);
    EXPECT_EQ(pu->Flags.Word, 0);
    EXPECT_EQ(pu->LinkedBlock, nullptr);
  }
}

TEST_F(UpstreamSerial, Iec104SerialLoadClampsWhatTheControllerDoesNotKnow) {
  struct Case {
    Bytes fields;
    uint8_t tsType, perMessage, tiiPerMessage;
    uint16_t flags;
  };
  // The first row holds accepted values, which load as stored. In the others the unaccepted counts
  // become 1: 12 and 5, then 0 and 16. The two counts accept different values, since 16 is what a
  // new port writes in field 36 but is turned down in field 73.
  const Case cases[] = {
      {concat({field(35, {30}), field(36, {24}), field(73, {4}), field(78, u16le(0))}), 30, 24, 4, 0},
      {concat({field(35, {1}), field(36, {12}), field(73, {5})}), 1, 1, 1, 1},
      // A ТС type that is neither 1 nor 30 is clamped like the counts.
      {concat({field(35, {7}), field(36, {0}), field(73, {16})}), 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    auto* mek = loadRecord<TPortMEK104>(group(119, {field(48, {1}), field(63, u16le(65000)), c.fields}));
    EXPECT_EQ(mek->TsAsduType, c.tsType);
    EXPECT_EQ(mek->TiTsPerMessage, c.perMessage);
    EXPECT_EQ(mek->TiiPerMessage, c.tiiPerMessage);
    EXPECT_EQ(mek->Flags.Word, c.flags);  // without field 78 file writing is allowed
    EXPECT_EQ(mek->T1, 65000);
    EXPECT_EQ(mek->T2, 5000);  // absent: the creation value
  }
}

TEST_F(UpstreamSerial, NewerRecordsAreRefusedAndKeepTheDefaults) {
  // Version 2 is above the 1 that saving writes. The whole record is refused, so the protocol and
  // place stored behind the version must not reach the port.
  auto* pu = loadRecord<TPortPU>(group(101, {field(48, {2}), field(27, {1}), field(77, names65({QStringLiteral("Щит")}))}));
  auto* mek = loadRecord<TPortMEK104>(group(119, {field(48, {2}), field(66, {3})}));
  // The errors appear in the order of the two loads above.
  EXPECT_EQ(boxes.errors(), (QStringList{"Новая версия ПУ", "Новая версия МЭК 870-5-104 (RS)"}));
  EXPECT_EQ(pu->Protocol, 2);
  EXPECT_TRUE(pu->Place.isEmpty());
  EXPECT_EQ(mek->K, 12);
}

TEST_F(UpstreamSerial, ARecordLinksOnlyAFreeBoardOfItsNumber) {
  auto* taken = addPort<TPortPU>();
  ASSERT_TRUE(taken->AttachFromCombo(1, com(0)));
  struct Case {
    uint8_t board;
    TBlock* linked;
  };
  // A free board, a board another port holds, and a number no board has. Only the first may link.
  const Case cases[] = {{com(1)->Number, com(1)}, {com(0)->Number, nullptr}, {99, nullptr}};
  for (const Case& c : cases) {
    auto* p = loadRecord<TPortMEK104>(group(119, {field(48, {1}), field(30, {c.board})}));
    EXPECT_EQ(p->LinkedBlock, c.linked) << int(c.board);
    EXPECT_EQ(p->Node->imageIndex(), c.linked ? 2 : 0);
    if (c.linked) {
      // The link has two ends; the board must point back at the port.
      EXPECT_EQ(c.linked->LinkedPort, p);
    }
  }
  // The load that asked for this board must not have taken it from its owner.
  EXPECT_EQ(com(0)->LinkedPort, taken);
}

TEST_F(UpstreamSerial, BothPortsSurviveAnImageWithTheirLinksAndLists) {
  // Only firmware 1.x offers the IEC-104 serial port.
  controller().ApplyVersion(1, 26);
  auto* pu = addPort<TPortPU>();
  pu->Place = QStringLiteral("Диспетчерская");
  pu->Protocol = TPortPU::ProtocolModbus;
  pu->LinkAddress = 17;
  pu->AsduAddress = 250;
  pu->Flags.Word = 6;
  pu->Bases.SetForKind(pkTS, 100);
  pu->Formats.TsFormat.InterrogationType = 30;
  ASSERT_TRUE(pu->AttachFromCombo(1, com(2)));
  // The list is given rows 1 and 4 of the storage, so after loading it must refer to those same
  // rows and not to rows 0 and 1.
  pick(pu->ListTS, {1, 4});
  auto* mek = addPort<TPortMEK104>();
  mek->Number = 3;
  mek->Place = QStringLiteral("Щит");
  mek->TiInterval = 250;
  mek->T1 = 65000;
  mek->K = 50;
  mek->W = 0;
  mek->ExtraCrc = 0;
  mek->Flags.Word = 0;
  mek->TsAsduType = 1;
  ASSERT_TRUE(mek->AttachFromCombo(1, com(0)));
  pick(mek->ListTS, {2});

  // The collected error texts are added to the failure message, since the result alone does not
  // say why loading failed.
  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  ASSERT_EQ(ports<TPortPU>().size(), 1u);
  ASSERT_EQ(ports<TPortMEK104>().size(), 1u);
  // The ports are looked up again in the tree, because loading rebuilds them and the pointers used
  // above no longer count.
  TPortPU* p = ports<TPortPU>()[0];
  EXPECT_EQ(p->Place, QStringLiteral("Диспетчерская"));
  EXPECT_EQ(p->Protocol, 1);
  EXPECT_EQ(p->LinkAddress, 17);
  EXPECT_EQ(p->AsduAddress, 250);
  EXPECT_EQ(p->Flags.Word, 6);
  EXPECT_EQ(p->Bases.ForKind(pkTS), 100);
  EXPECT_EQ(p->Formats.TsFormat.InterrogationType, 30);
  EXPECT_EQ(p->Formats.LegacyTsQuery, 30);
  EXPECT_EQ(p->LinkedBlock, com(2));
  ASSERT_EQ(p->ListTS->Count, 2);
  EXPECT_EQ(p->ListTS->Row(0), diList()->Row(1));
  EXPECT_EQ(p->ListTS->Row(1), diList()->Row(4));
  TPortMEK104* m = ports<TPortMEK104>()[0];
  // The caption begins with the port's Number, which was set to 3 before saving.
  EXPECT_EQ(m->Node->text(), QStringLiteral("3_Порт МЭК 870-5-104 (RS)"));
  EXPECT_EQ(m->Place, QStringLiteral("Щит"));
  EXPECT_EQ(m->TiInterval, 250);
  EXPECT_EQ(m->T1, 65000);
  EXPECT_EQ(m->K, 50);
  EXPECT_EQ(m->W, 0);
  EXPECT_EQ(m->ExtraCrc, 0);
  // Zero was stored and must come back as zero. Treating it like an absent field would give 1, the
  // value of a new port.
  EXPECT_EQ(m->Flags.Word, 0);
  EXPECT_EQ(m->TsAsduType, 1);
  EXPECT_EQ(m->LinkedBlock, com(0));
  ASSERT_EQ(m->ListTS->Count, 1);
  EXPECT_EQ(m->ListTS->Row(0), diList()->Row(2));
  EXPECT_EQ(m->ListMTS->Count, 0);
}

TEST_F(UpstreamSerial, RowsAreAddressedFromTheOwnOrTheFixedBases) {
  auto* pu = addPort<TPortPU>();
  auto* mek = addPort<TPortMEK104>();
  pick(pu->ListTS, {0, 1});
  pick(mek->ListTS, {0, 1});
  pu->Bases.SetForKind(pkTS, 100);
  // An address is the base plus the row: 100, then 101. The change to this port's base does not
  // move the other port's rows.
  EXPECT_EQ(addresses(pu->ListTS), (QStringList{"100", "101"}));
  EXPECT_EQ(addresses(mek->ListTS), (QStringList{"8192", "8193"}));
  mek->ListTII->Count = 1;
  // The fixed ТИИ base is 0xA000 = 40960, as the fixed ТС base is 0x2000 = 8192. The address
  // depends on the row, so no signal has to be picked for it.
  EXPECT_EQ(addresses(mek->ListTII), (QStringList{"40960"}));
}

TEST_F(UpstreamSerial, OlderFirmwareFixesTheControlPointsTransmissionTypes) {
  auto* pu = addPort<TPortPU>();
  pu->Formats.TiFormat = {8, 36, 0, 35, 22, 0};
  pu->Formats.TiiFormat.InterrogationType = 36;
  // Changing the version alone alters no port; ApplyModel carries it through to them.
  ctx.Ident.Major = 1;
  controller().ApplyModel();
  // The types 36, 0 and 35 become 11, 11 and 0, while the count of 8 and the last two bytes stay
  // as set.
  EXPECT_EQ(pu->Formats.TiFormat, (IecFormatBlock{8, 11, 11, 0, 22, 0}));
  EXPECT_EQ(pu->Formats.TiiFormat.InterrogationType, 0);
}

TEST(Iec104Serial, TimersTakeWholeSecondsThatFitSixteenBitsOfMilliseconds) {
  struct Case {
    int seconds;
    bool taken;
    uint16_t ms;
  };
  // 65 s are 65000 ms and fit below 65535; 66 s would need 66000. At 60000 s the product is
  // 60000000, which cut to 16 bits would look like an ordinary value, so the limit has to be
  // tested before narrowing.
  const Case cases[] = {{0, true, 0}, {65, true, 65000}, {66, false, 7}, {60000, false, 7}, {-1, false, 7}};
  for (const Case& c : cases) {
    // Starts at 7, a value no accepted case gives, so a refused input shows as an untouched timer.
    uint16_t timer = 7;
    EXPECT_EQ(TPortMEK104::SetTimerSeconds(timer, c.seconds), c.taken) << c.seconds;
    EXPECT_EQ(timer, c.ms) << c.seconds;
  }
}

TEST(Iec104Serial, PeriodTextAndItsWarning) {
  struct Case {
    int interval, priority, others;
    const char* text;
    bool warns;
  };
  // Without priority signals there is one line: 10 signals at 1000 ms take 10 s. With 3 priority
  // and 7 others, the times are twice the counts, 6 and 14 s. The rows that warn have as many
  // priority signals as others, zero of both included. 333 * 4 = 1332 ms is cut to 1 s.
  const Case cases[] = {
      {1000, 0, 10, "всех ТИ   10 с", false},
      {1000, 3, 7, "приоритетных ТИ   6 с\rостальных ТИ   14 с", false},
      {1000, 5, 5, "приоритетных ТИ   10 с\rостальных ТИ   10 с", true},
      {1000, 0, 0, "всех ТИ   0 с", true},
      // Integer division of the whole product.
      {333, 0, 4, "всех ТИ   1 с", false},
      {60000, 0, 8192, "всех ТИ   491520 с", false},
  };
  for (const Case& c : cases) {
    const TPortMEK104::TiCounts n{c.priority, c.others};
    EXPECT_EQ(TPortMEK104::PeriodText(c.interval, n), QString::fromUtf8(c.text));
    EXPECT_EQ(TPortMEK104::PeriodWarns(n), c.warns);
  }
}

TEST_F(UpstreamSerial, PeriodCountsPlaceholdersButNotSignalsTheStorageLost) {
  auto* mek = addPort<TPortMEK104>();
  TParams* ti = mek->ListTI;
  // The rows are created before Count is raised, so the count covers no missing row.
  for (int i = 0; i < 5; ++i) ti->CreateEmptyParam(i);
  ti->Count = 5;
  ti->Row(1)->Name = QStringLiteral("1_Порт.ТИ1");
  ti->RowFlags[0] = 1;
  ti->RowFlags[4] = 1;
  ti->Row(3)->NotInStorage = true;  // row 2 stays an empty placeholder
  // Rows 0 and 4 are flagged and count as priority though they have no names. Rows 1 and 2 are the
  // others, and row 3 is left out as lost, so 4 of the 5 rows count.
  const TPortMEK104::TiCounts n = mek->CountTi();
  EXPECT_EQ(n.Priority, 2);
  EXPECT_EQ(n.Others, 2);
}

// Each list takes the first group of its kind. A group of another kind, or a
// second one of a kind, is said (the next Save asks for a name), and the
// lists behind it still load.
TEST_F(UpstreamSerial, ListGroupsThePortHasNoListForAreSaidAndTheOthersLoad) {
  // Builds a list group: version, number of rows under the list's own count tag, then the row
  // numbers as 16-bit values.
  const auto refs = [](uint16_t tag, uint16_t countTag, std::initializer_list<int> rows) {
    return group(tag, {field(48, {1}), field(countTag, u16le(uint16_t(rows.size()))), field(1, i16s(rows))});
  };
  auto* pu = loadRecord<TPortPU>(group(
      101, {field(48, {1}), field(1, {4}), refs(211, 13, {0}), group(230, {field(48, {1})}), refs(212, 15, {0, 1}),
            refs(211, 13, {0, 1, 2})}));
  // One row, not three: the first group 211 filled the list and the later one was skipped. With
  // the unknown group 230 that makes the two in the message.
  EXPECT_EQ(pu->ListTS->Count, 1);
  EXPECT_EQ(pu->ListTU->Count, 2);
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(boxes.errors(), QStringList{pu->Node->text() + QStringLiteral(": списки сигналов из файла не загружены (2).")});
}
