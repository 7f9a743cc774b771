// The two-position ТС port and the two-channel ТУ port: their groups, the
// records and their links, the own list, loading and the menu rule.
#include "local_ports_fixture.h"

namespace {

// One row per port class, so that a test looping over kKinds runs the same checks on both.
// countTag is the field that holds the number of records, and recordTag the group written for each
// record.
struct Kind {
  int tag;
  uint8_t kind;
  const char* caption;
  int image;
  uint16_t countTag;
  uint16_t recordTag;
  uint16_t listTag;
  const char* recordName;
};
const Kind kKinds[] = {
    {132, pkTS, "2_Порт ТС-2", 5, 13, 230, 211, "TS2"},
    {133, pkTU, "2_Порт ТУ-2", 6, 15, 231, 212, "TU2"},
};

class PairPorts : public LocalPortsTest {
protected:
  TPortPairs* addPairs(const Kind& k) { return add<TPortPairs>(k.tag); }
  // The board list whose signals a port of the kind links.
  TParams* source(const Kind& k) { return k.kind == pkTS ? diList() : doList(); }
  void setCount(TPortPairs& p, int n) {
    p.PairCount = uint16_t(n);
    p.Rebuild();
  }
  void link(TPortPairs& p, int record, int side, TParam* s) {
    s->AddRef();
    p.Records[size_t(record)]->SetSignal(side, s);
  }
  static QStringList recordNamesOf(const TPortPairs& p) {
    QStringList out;
    for (const auto& r : p.Records) out << r->Name;
    return out;
  }
  QStringList listNames(const TPortPairs& p) {
    QStringList out;
    for (int i = 0; p.SignalList && i < p.SignalList->Count; ++i) out << p.SignalList->Row(i)->Name;
    return out;
  }
  QStringList listDefNames(const TPortPairs& p) {
    QStringList out;
    for (int i = 0; p.SignalList && i < p.SignalList->Count; ++i) out << p.SignalList->Row(i)->DefName;
    return out;
  }
};

}  // namespace

TEST_F(PairPorts, NewPortSavesOnlyItsNumberAndCount) {
  for (const Kind& k : kKinds) {
    TPortPairs* p = addPairs(k);
    ASSERT_NE(p, nullptr) << k.tag;
    EXPECT_EQ(p->Node->text(), QString::fromUtf8(k.caption));
    EXPECT_EQ(p->Node->imageIndex(), k.image);
    EXPECT_EQ(p->ListKind, k.kind);
    EXPECT_EQ(p->ListMode, lmPortRecords);
    EXPECT_EQ(p->LinkedBlock, ctx.CurrentBoard);
    EXPECT_EQ(p->Node->count(), 0);
    // The count is written even when it is zero, as two bytes with the low one first. No record
    // groups and no list follow it.
    EXPECT_EQ(save(*p), group(uint16_t(k.tag), {field(48, {1}), field(1, {2}), field(k.countTag, {0, 0})}));
  }
}

TEST_F(PairPorts, GroupHoldsOneRecordGroupPerRecordThenTheList) {
  TPortTS2* ts = add<TPortTS2>(132);
  setCount(*ts, 2);
  link(*ts, 0, SideOff, diList()->Row(3));
  link(*ts, 0, SideOn, diList()->Row(0));
  auto& r0 = static_cast<TTS2&>(*ts->Records[0]);
  r0.OnInverse = 1;
  r0.TransitionTime = 750;
  // The list is first written alone from position 0, and its bytes are copied out as the expected
  // tail of the port's group. The copy is needed because later writes start again at the beginning
  // of the same image.
  ctx.config.StartWrite(0, 1 << 16);
  ts->SignalList->SaveConfig();
  const Bytes tsList(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  // Field 111 holds the Off position and 110 the On position, so rows 3 and 0 give 3 and 0, and an
  // unlinked side gives -1. Field 43 has the Off flag before the On flag: OnInverse = 1 gives {0,
  // 1}. The untouched second record shows the defaults, no inversion and a time of 500.
  EXPECT_EQ(save(*ts), group(132, {field(48, {1}), field(1, {2}), field(13, {2, 0}),
                                   group(230, {field(48, {1}), field(43, {0, 1}), field(111, i16s({3})),
                                               field(110, i16s({0})), field(17, u16le(750))}),
                                   group(230, {field(48, {1}), field(43, {0, 0}), field(111, i16s({-1})),
                                               field(110, i16s({-1})), field(17, u16le(500))}),
                                   tsList}));

  TPortTU2* tu = add<TPortTU2>(133);
  setCount(*tu, 1);
  link(*tu, 0, SideOn, doList()->Row(5));
  static_cast<TTU2&>(*tu->Records[0]).OffCommand = 0;
  ctx.config.StartWrite(0, 1 << 16);
  tu->SignalList->SaveConfig();
  const Bytes tuList(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  // Field 43 carries the commands here, Off before On, so clearing OffCommand gives {0, 1} with
  // OnCommand left at its default of 1. A TU2 record has no field 17.
  EXPECT_EQ(save(*tu), group(133, {field(48, {1}), field(1, {2}), field(15, {1, 0}),
                                   group(231, {field(48, {1}), field(43, {0, 1}), field(111, i16s({-1})),
                                               field(110, i16s({5}))}),
                                   tuList}));
}

TEST_F(PairPorts, CountChangesKeepRecordsWithTheirLinksAndReleaseDroppedOnes) {
  for (const Kind& k : kKinds) {
    TPortPairs* p = addPairs(k);
    TParams* src = source(k);
    setCount(*p, 2);
    ASSERT_NE(p->SignalList, nullptr);
    EXPECT_EQ(p->SignalList->Node->parent(), p->Node);
    EXPECT_EQ(p->SignalList->ListKind, k.kind);
    EXPECT_EQ(p->SignalList->ListMode, lmOwn);
    link(*p, 0, SideOff, src->Row(1));
    link(*p, 1, SideOn, src->Row(2));
    // Two references: one of the board list that owns the row, one of the link made above.
    EXPECT_EQ(src->Row(2)->RefCount, 2u);

    // Growing must add a record at the end and leave the first two objects' links alone, which the
    // next checks confirm before the new record's name is looked at.
    setCount(*p, 3);
    ASSERT_EQ(p->Records.size(), 3u);
    EXPECT_EQ(p->Records[0]->OffSignal, src->Row(1));
    EXPECT_EQ(p->Records[1]->OnSignal, src->Row(2));
    EXPECT_EQ(p->Records[2]->Name, QStringLiteral("Пр3"));
    EXPECT_EQ(listDefNames(*p), (QStringList{"2_Порт.Пр1", "2_Порт.Пр2", "2_Порт.Пр3"}));
    // The new signals enter the storage like any own list's.
    EXPECT_TRUE(storage(k.kind)->Holds(p->SignalList->Row(2)));

    setCount(*p, 1);
    EXPECT_EQ(p->Records.size(), 1u);
    EXPECT_EQ(src->Row(2)->RefCount, 1u);  // the dropped record let go of its link
    EXPECT_EQ(p->Records[0]->OffSignal, src->Row(1));
    EXPECT_EQ(listDefNames(*p), QStringList{"2_Порт.Пр1"});

    // At zero the own list goes together with its tree node, and the last link is released, so
    // Row(1) is back to the single reference of its board list.
    setCount(*p, 0);
    EXPECT_EQ(p->SignalList, nullptr);
    EXPECT_EQ(p->Node->count(), 0);
    EXPECT_EQ(src->Row(1)->RefCount, 1u);
  }
}

TEST_F(PairPorts, DeletingTheMiddleRecordKeepsTheOthersAndTheirSignals) {
  TPortTS2* p = add<TPortTS2>(132);
  setCount(*p, 3);
  link(*p, 0, SideOff, diList()->Row(0));
  link(*p, 2, SideOn, diList()->Row(4));
  // Kept to prove identity later: the signal must be the same object after the deletion, not a new
  // one with an equal name.
  TParam* third = p->SignalList->Row(2);
  TPairRecord* middle = p->Records[1].get();
  // The record about to be deleted is made the shown one, because ShownRecord must be cleared with
  // it or it would point to a destroyed object.
  p->ShownRecord = middle;
  p->DeleteRecord(middle, 2);
  EXPECT_EQ(p->ShownRecord, nullptr);
  ASSERT_EQ(p->Records.size(), 2u);
  EXPECT_EQ(p->PairCount, 2);
  EXPECT_EQ(p->Records[0]->Name, QStringLiteral("Пр1"));
  // Names are not renumbered: the record that moves from index 2 to index 1 is still Пр3, and so
  // is its signal's default name.
  EXPECT_EQ(p->Records[1]->Name, QStringLiteral("Пр3"));
  EXPECT_EQ(p->Records[1]->OnSignal, diList()->Row(4));
  EXPECT_EQ(p->SignalList->Row(1), third);  // the third record's signal follows it
  EXPECT_EQ(listDefNames(*p), (QStringList{"2_Порт.Пр1", "2_Порт.Пр3"}));
}

// A record is its signal: deleting one that is not the last, saving, opening
// again and applying the unchanged count ("Установить") keeps each record's
// name and signal, so the storage holds every name once and a reference to a
// record's signal (an access-port input, a ТУ's blocking link) stays with it.
TEST_F(PairPorts, RecordsKeepTheirSignalsAndNamesAcrossDeleteSaveOpenAndApply) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.tag);
    TPortPairs* p = addPairs(k);
    setCount(*p, 4);
    // Inputs 1 and 2 of the access port take the third and fourth records' ТС;
    // the ТУ-2's fourth signal is blocked by a board input.
    if (k.kind == pkTS) {
      frame.SelectNode(alarm()->InputList->Node);
      ctx.Storage->ActivePage = pkTS - 1;
      for (int r : {2, 3}) p->SignalList->Row(r)->Selected = true;
      ctx.Storage->AddSelectClick();
      for (int r : {2, 3}) p->SignalList->Row(r)->Selected = false;
      ASSERT_EQ(alarm()->InputList->Count, 2);
    } else {
      p->SignalList->Row(3)->BlockOn = diList()->Row(6);
      diList()->Row(6)->AddRef();
    }
    p->DeleteRecord(p->Records[1].get(), 3);

    const QStringList recordNames{"Пр1", "Пр3", "Пр4"};
    const QStringList signalNames{"2_Порт.Пр1", "2_Порт.Пр3", "2_Порт.Пр4"};
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
      p = dynamic_cast<TPortPairs*>(proc()->lastChild()->data());
      ASSERT_NE(p, nullptr);
      // As opened, no row looks renamed: its default name is its record's.
      EXPECT_EQ(listDefNames(*p), signalNames);
      frame.SelectNode(p->Node);
      // "Установить" with the count as it stands.
      p->ReadFrame();
      p->Rebuild();
      p->ShowFrame();
      EXPECT_EQ(recordNamesOf(*p), recordNames);
      EXPECT_EQ(listNames(*p), signalNames);
      EXPECT_EQ(listDefNames(*p), signalNames);
      QStringList stored;
      for (int i = 0; i < storage(k.kind)->Count; ++i)
        if (storage(k.kind)->Row(i)->Name.startsWith(QStringLiteral("2_Порт."))) stored << storage(k.kind)->Row(i)->Name;
      EXPECT_EQ(stored, signalNames);
      if (k.kind == pkTS) {
        ASSERT_GE(alarm()->InputList->Count, 2);
        EXPECT_EQ(alarm()->InputList->Row(0), p->SignalList->Row(1));
        EXPECT_EQ(alarm()->InputList->Row(1), p->SignalList->Row(2));
      } else {
        EXPECT_EQ(p->SignalList->Row(2)->BlockOn, diList()->Row(6));
        EXPECT_EQ(p->SignalList->Row(1)->BlockOn, nullptr);
      }
    }
    // A record added later takes a number no record uses.
    setCount(*p, 4);
    EXPECT_EQ(recordNamesOf(*p), (QStringList{"Пр1", "Пр3", "Пр4", "Пр5"}));
    // The next kind's port takes the same number.
    frame.SelectNode(p->Node);
    frame.DeleteCurrent();
  }
}

TEST_F(PairPorts, DropTakesTheLastSelectedSignalOfThePortsKindAndReleasesTheOldOne) {
  for (const Kind& k : kKinds) {
    TPortPairs* p = addPairs(k);
    TParams* src = source(k);
    setCount(*p, 1);
    selectInStorage(k.kind, src->Row(2));
    // A signal is already selected at this point, so the refusal can come only from ShownRecord
    // being unset.
    EXPECT_FALSE(p->LinkShown(SideOff));  // no record shown
    p->ShownRecord = p->Records[0].get();
    ASSERT_TRUE(p->LinkShown(SideOff));
    EXPECT_EQ(p->Records[0]->OffSignal, src->Row(2));
    EXPECT_EQ(src->Row(2)->RefCount, 2u);
    ASSERT_TRUE(p->LinkShown(SideOff));  // the same signal again holds one reference
    // Taking a new reference without giving back the old one would make this 3.
    EXPECT_EQ(src->Row(2)->RefCount, 2u);

    selectInStorage(k.kind, src->Row(3));
    ASSERT_TRUE(p->LinkShown(SideOff));
    EXPECT_EQ(p->Records[0]->OffSignal, src->Row(3));
    // Replacing the link releases the old signal, which leaves the board list's reference. The On
    // side is untouched by either drop.
    EXPECT_EQ(src->Row(2)->RefCount, 1u);
    EXPECT_EQ(p->Records[0]->OnSignal, nullptr);

    // Another tab, or nothing selected: the drop changes nothing.
    ctx.Storage->ActivePage = k.kind == pkTS ? pkTU - 1 : pkTS - 1;
    // A storage page's index is the kind minus one, so the page now active belongs to the other
    // kind and the selection made above must not be used.
    EXPECT_FALSE(p->LinkShown(SideOn));
    selectInStorage(k.kind, nullptr);
    EXPECT_FALSE(p->LinkShown(SideOn));
    EXPECT_EQ(p->Records[0]->OnSignal, nullptr);
  }
}

TEST_F(PairPorts, SavedAndLoadedWithRecordsLinksNamesAndTheTuListsBlocking) {
  TPortTS2* ts = add<TPortTS2>(132);
  setCount(*ts, 2);
  link(*ts, 0, SideOff, diList()->Row(5));
  link(*ts, 1, SideOn, diList()->Row(11));
  static_cast<TTS2&>(*ts->Records[1]).OffInverse = 1;
  static_cast<TTS2&>(*ts->Records[1]).TransitionTime = 0;
  ts->SignalList->Row(1)->Name = QStringLiteral("2_Порт.Задвижка");
  TPortTU2* tu = add<TPortTU2>(133);
  // The number goes into the caption and the default signal names, so after loading the port is
  // expected as 3_Порт ТУ-2 with the signal 3_Порт.Пр1.
  tu->Number = 3;
  setCount(*tu, 1);
  link(*tu, 0, SideOff, doList()->Row(0));
  link(*tu, 0, SideOn, doList()->Row(1));
  static_cast<TTU2&>(*tu->Records[0]).OnCommand = 0;
  // The ТУ-2's own command is blocked by a board input.
  tu->SignalList->Row(0)->BlockOn = diList()->Row(7);
  diList()->Row(7)->AddRef();

  // Pointers to the ports taken before this call are not used after it. The loaded ports are
  // looked up again as children 2 and 3, behind the IP and access ports.
  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  ASSERT_EQ(proc()->count(), 4);
  auto* ts2 = dynamic_cast<TPortTS2*>(proc()->child(2)->data());
  auto* tu2 = dynamic_cast<TPortTU2*>(proc()->child(3)->data());
  ASSERT_TRUE(ts2 && tu2);
  EXPECT_EQ(children(proc()), (QStringList{"0_Порт_IP", "1_Порт доступа", "2_Порт ТС-2", "3_Порт ТУ-2"}));
  ASSERT_EQ(ts2->Records.size(), 2u);
  EXPECT_EQ(ts2->Records[0]->OffSignal, diList()->Row(5));
  // The unlinked side was stored as -1 and must come back as null, not as the first row of the
  // list.
  EXPECT_EQ(ts2->Records[0]->OnSignal, nullptr);
  EXPECT_EQ(ts2->Records[1]->OnSignal, diList()->Row(11));
  EXPECT_EQ(static_cast<TTS2&>(*ts2->Records[1]).OffInverse, 1);
  EXPECT_EQ(static_cast<TTS2&>(*ts2->Records[1]).TransitionTime, 0);
  EXPECT_EQ(ts2->SignalList->Row(1)->Name, QStringLiteral("2_Порт.Задвижка"));
  EXPECT_EQ(tu2->SignalList->Row(0)->DefName, QStringLiteral("3_Порт.Пр1"));
  EXPECT_EQ(tu2->Records[0]->OffSignal, doList()->Row(0));
  EXPECT_EQ(tu2->Records[0]->OnSignal, doList()->Row(1));
  EXPECT_EQ(static_cast<TTU2&>(*tu2->Records[0]).OffCommand, 1);
  EXPECT_EQ(static_cast<TTU2&>(*tu2->Records[0]).OnCommand, 0);
  EXPECT_EQ(tu2->SignalList->Row(0)->BlockOn, diList()->Row(7));
  EXPECT_FALSE(tu2->SignalList->NeedsBinding);
  // Showing renames a record after its renamed signal.
  frame.SelectNode(ts2->Node);
  // The record takes the part after the port's prefix: 2_Порт.Задвижка gives Задвижка.
  EXPECT_EQ(ts2->Records[1]->Name, QStringLiteral("Задвижка"));
}

TEST_F(PairPorts, RecordWithoutStoredPositionsLinksNothing) {
  TPortTS2* p = add<TPortTS2>(132);
  loadCrafted(*p, 132, [](TConfig& c) {
    c.Write<uint16_t>(13, 2);
    int r = c.BeginItem(230, 1);
    c.Write<uint16_t>(17, 40);
    c.EndGroup(r);
    r = c.BeginItem(230, 1);  // no field at all
    c.EndGroup(r);
  });
  ASSERT_EQ(p->Records.size(), 2u);
  EXPECT_EQ(static_cast<TTS2&>(*p->Records[0]).TransitionTime, 40);
  EXPECT_EQ(static_cast<TTS2&>(*p->Records[1]).TransitionTime, 500);
  frame.RebuildStorage();
  p->ResolveParams();
  ASSERT_GT(storage(pkTS)->Count, 0);
  for (const auto& r : p->Records) {
    EXPECT_EQ(r->OffSignal, nullptr);
    EXPECT_EQ(r->OnSignal, nullptr);
  }
  EXPECT_TRUE(boxes.errors().isEmpty());
}

// A count typed into the frame and never applied is saved beside the records
// of the count before it: every record present is read, and the list behind
// them with its names, whatever the count says.
TEST_F(PairPorts, TheRecordsPresentCountNotTheStoredCount) {
  for (const Kind& k : kKinds) {
    for (const uint16_t stored : {uint16_t(1), uint16_t(8192)}) {
      SCOPED_TRACE(testing::Message() << k.tag << " count " << stored);
      TPortPairs* p = addPairs(k);
      ASSERT_NE(p, nullptr);
      setCount(*p, 3);
      link(*p, 2, SideOn, source(k)->Row(2));
      p->SignalList->Row(0)->Name = QStringLiteral("2_Порт.Насос");
      p->SignalList->Row(2)->Name = QStringLiteral("2_Порт.Задвижка");
      ASSERT_TRUE(reopenPatched([&](ImagePatch& img) {
        const int port = img.groups(uint16_t(k.tag)).at(0);
        PutU16(img.data() + img.field(port, k.countTag), stored);
      }));
      auto* q = dynamic_cast<TPortPairs*>(proc()->lastChild()->data());
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q->PairCount, 3);
      ASSERT_EQ(q->Records.size(), 3u);
      EXPECT_EQ(q->Records[2]->OnSignal, source(k)->Row(2));
      ASSERT_NE(q->SignalList, nullptr);
      EXPECT_EQ(q->SignalList->Count, 3);
      EXPECT_EQ(q->SignalList->Row(0)->Name, QStringLiteral("2_Порт.Насос"));
      EXPECT_EQ(q->SignalList->Row(2)->Name, QStringLiteral("2_Порт.Задвижка"));
      EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
      EXPECT_FALSE(ctx.config.Skipped());
      frame.SelectNode(q->Node);
      frame.DeleteCurrent();
    }
  }
}

TEST_F(PairPorts, NewerVersionsAreReportedAndSkipOnlyWhatTheyCover) {
  for (const Kind& k : kKinds) {
    TPortPairs* p = addPairs(k);
    boxes.reset();
    // The first record group has version 2 and is skipped, so its OffIndex stays -1. The second
    // has version 1 and is read, giving 6. One message is expected for the pair.
    loadCrafted(*p, uint16_t(k.tag), [&](TConfig& c) {
      c.Write<uint16_t>(k.countTag, 2);
      int r = c.BeginItem(k.recordTag, 2);
      c.Write<int16_t>(111, 4);
      c.EndGroup(r);
      r = c.BeginItem(k.recordTag, 1);
      c.Write<int16_t>(111, 6);
      c.EndGroup(r);
    });
    EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия ") + QString::fromLatin1(k.recordName)});
    ASSERT_EQ(p->Records.size(), 2u);
    EXPECT_EQ(p->Records[0]->OffIndex, -1);
    EXPECT_EQ(p->Records[1]->OffIndex, 6);

    boxes.reset();
    const QString name = p->Name;
    // The trailing 2 makes the port's own group too new. Its count of 5 is then ignored, and the
    // two records from the previous load remain.
    loadCrafted(*p, uint16_t(k.tag), [&](TConfig& c) { c.Write<uint16_t>(k.countTag, 5); }, 2);
    EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия ") + name});
    EXPECT_EQ(p->Records.size(), 2u);
  }
}

// More records than the port's list can name: the first 8192 are read, and
// the load says what it left (the next Save asks for a name).
TEST_F(PairPorts, RecordsBeyondTheListLimitAreSaid) {
  TPortTU2* p = add<TPortTU2>(133);
  loadCrafted(*p, 133, [](TConfig& c) {
    c.Write<uint16_t>(15, 65535);
    for (int i = 0; i < TPortPairs::MaxPairs + 2; ++i) c.EndGroup(c.BeginItem(231, 1));
  });
  // (The storage then says that the board's ТУ and these pass its limit.)
  EXPECT_EQ(boxes.errors().value(0), QStringLiteral("Порт ТУ-2: записано 8194 сигналов, прочитаны первые 8192"));
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(p->PairCount, TPortPairs::MaxPairs);
  EXPECT_EQ(p->Records.size(), size_t(TPortPairs::MaxPairs));
  ASSERT_NE(p->SignalList, nullptr);
  EXPECT_EQ(p->SignalList->Count, TParams::MaxCount);
  // The count written is the number of records.
  const Bytes bytes = save(*p);
  const Bytes count = field(15, u16le(8192));
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), count.begin(), count.end()), bytes.end());
}

// Groups of the port's group that are neither records nor the list before
// them, or a list without records, are said.
TEST_F(PairPorts, GroupsTheLoadDoesNotTakeAreSaid) {
  TPortTS2* p = add<TPortTS2>(132);
  loadCrafted(*p, 132, [](TConfig& c) {
    c.Write<uint16_t>(13, 0);
    c.EndGroup(c.BeginItem(211, 1));  // a list without records
    c.EndGroup(c.BeginItem(99, 1));
  });
  EXPECT_EQ(p->PairCount, 0);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Порт ТС-2: записи из файла не загружены (2).")});
  EXPECT_TRUE(ctx.config.Skipped());
}

TEST_F(PairPorts, OncePerConfigurationPortsGiveTheirMenuEntryBackWhenDeleted) {
  // The ports are handled through TItem, which lets one loop cover three different classes. Each
  // pass ends with the port deleted and its entry enabled again.
  for (int tag : {132, 133, 117}) {
    ASSERT_TRUE(menuEnabled(tag)) << tag;
    TItem* p = add<TItem>(tag);
    ASSERT_NE(p, nullptr) << tag;
    EXPECT_FALSE(menuEnabled(tag)) << tag;
    // DeleteCurrent works on the selected node, so the port has to be selected first.
    frame.SelectNode(p->Node);
    frame.DeleteCurrent();
    EXPECT_TRUE(menuEnabled(tag)) << tag;
  }
  // A model without the type keeps the entry off when a loaded port of it goes.
  TItem* p = add<TItem>(132);
  setType(21);
  // Makes sure that the model change has reached the port in the tree; otherwise the deletion
  // below would not test this case.
  ASSERT_EQ(p->Node->stateIndex(), 3);
  frame.SelectNode(p->Node);
  frame.DeleteCurrent();
  EXPECT_FALSE(menuEnabled(132));
}

// Signals past the storage's limit have no number, so a reference to one
// would be written as none and lost on reopening: such a configuration is
// not saved, and the user is told why (the image-size limit does the same).
TEST_F(PairPorts, NoSaveWhileACollectionHoldsMoreSignalsThanItsLimit) {
  TPortTS2* p = add<TPortTS2>(132);
  setCount(*p, TPortPairs::MaxPairs);
  // The board's and the access port's ТС come first: the port's last ones are past the limit.
  const int surplus = ctx.Storage->Surplus(pkTS);
  ASSERT_EQ(surplus, 15);
  boxes.reset();
  EXPECT_FALSE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  EXPECT_TRUE(ctx.SaveAborted);
  EXPECT_EQ(ctx.ConfigImageSize, 0);
  EXPECT_TRUE(boxes.errors().contains(
      QStringLiteral("Сигналов ТС больше 8192 (лишних 15): их номера и ссылки на них не записать.")))
      << boxes.errors().join('|').toStdString();

  // Back within the limit, the save goes through.
  setCount(*p, TPortPairs::MaxPairs - surplus);
  EXPECT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  EXPECT_GT(ctx.ConfigImageSize, 0);
}
