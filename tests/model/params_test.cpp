/*
 * Pins down how signal lists behave on a bare model context: which kinds can be created, how rows
 * are named under a prefix, and how signals are reused, shared and released. Lists hold their
 * signals through reference counts, so several tests keep raw pointers and compare them after
 * SetCount or Assign to tell a reused signal from a fresh one. Name and DefName are checked
 * separately, because a user's name may differ from the default. The last test opens a load on the
 * context's configuration and shows that one budget spans the lists filled during it.
 */
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A new fixture is built for each test, so ctx starts fresh. Lists held in a test's local
// variables are destroyed before ctx, which they were created with.
class Lists : public ::testing::Test {
protected:
  ModelContext ctx;
  std::unique_ptr<TParams> make(int kind) { return std::unique_ptr<TParams>(TParams::Create(kind, ctx, nullptr)); }
  // Walks up to Count, not Items.size(): the array may be longer than the list, and slots past
  // Count can be null.
  static QStringList names(const TParams& l) {
    QStringList out;
    for (int i = 0; i < l.Count; ++i) out << l.Items[size_t(i)]->Name;
    return out;
  }
};

}  // namespace

TEST_F(Lists, KindsTable) {
  struct Row {
    int kind;
    const char* name;
    uint16_t base, group, count;
    int image;
    const char* frame;
  };
  const Row rows[] = {
      {1, "ТС", 0x2000, 211, 13, 5, "TFrameTS"},   {2, "ТУ", 0x6000, 212, 15, 6, "TFrameTU"},
      {3, "ТИ", 0x4000, 213, 14, 4, "TFrameTI"},   {4, "ТИИ", 0xA000, 214, 75, 7, "TFrameTII"},
      {5, "ТР", 0x8000, 215, 74, 12, "TFrameTR"},  {6, "МТС", 0xC000, 219, 99, 5, "TFrameMTS"},
  };
  for (const Row& r : rows) {
    TreeNode* node = ctx.tree.addTop();
    TParams* l = TParams::Create(r.kind, ctx, node);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->ListKind, r.kind);
    EXPECT_EQ(l->Name, QString::fromUtf8(r.name));
    EXPECT_EQ(l->BaseAddress, r.base);
    EXPECT_EQ(l->KindInfo().GroupTag, r.group);
    EXPECT_EQ(l->KindInfo().CountTag, r.count);
    EXPECT_EQ(l->FrameClass, QString::fromUtf8(r.frame));
    EXPECT_EQ(node->imageIndex(), r.image);
    EXPECT_EQ(node->text(), QString::fromUtf8(r.name));
    EXPECT_EQ(l->Count, 0);
    EXPECT_EQ(l->ListMode, lmOwn);
    l->SetCount(1, QStringLiteral("P"));
    EXPECT_EQ(l->Items[0]->Kind(), r.kind);
    // The single reference is the one the owning list holds itself.
    EXPECT_EQ(l->Items[0]->RefCount, 1u);
  }
  // The kinds on either side of the range 1 to 6 give null instead of some default list, so a
  // caller with a kind from outside has to test the result.
  EXPECT_EQ(TParams::Create(7, ctx, nullptr), nullptr);
  EXPECT_EQ(TParams::Create(0, ctx, nullptr), nullptr);
}

TEST_F(Lists, SetCountNamesRowsAndRenamesWithThePrefix) {
  auto l = make(pkTS);
  l->SetCount(3, QStringLiteral("2_Порт"));
  // The number in a default name is one-based while Index is zero-based: row 0 is "2_Порт.Пр1".
  EXPECT_EQ(names(*l), QStringList({"2_Порт.Пр1", "2_Порт.Пр2", "2_Порт.Пр3"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l->Items[size_t(i)]->DefName, l->Items[size_t(i)]->Name);
    EXPECT_EQ(l->Items[size_t(i)]->Group, QStringLiteral("2_Порт"));
    EXPECT_EQ(l->Items[size_t(i)]->Index, i);
  }
  // Changes Name alone. DefName stays "2_Порт.Пр1", so the next call has to move two different
  // names to the new prefix.
  l->Items[0]->Name = QStringLiteral("2_Порт.Насос");
  l->SetCount(0, QStringLiteral("5_Порт"));  // keeps the size, renames
  EXPECT_EQ(names(*l), QStringList({"5_Порт.Насос", "5_Порт.Пр2", "5_Порт.Пр3"}));
  EXPECT_EQ(l->Items[0]->DefName, QStringLiteral("5_Порт.Пр1"));
  EXPECT_EQ(l->Items[0]->ShortName(), QStringLiteral("Насос"));
}

TEST_F(Lists, ARebuildThatKeepsTheDefaultNamesRenamesNothing) {
  // Reading an owner's frame back rebuilds its lists: whole names given in
  // the older frames, and loaded names, stay as they are.
  for (bool assign : {false, true}) {
    auto l = make(pkTS);
    // Both routes give the same default names, "Пр1" and "Пр2" under the prefix, so one set of
    // expectations serves for SetCount and Assign.
    auto rebuild = [&](const QString& prefix) {
      if (assign)
        l->Assign({"Пр1", "Пр2"}, prefix);
      else
        l->SetCount(2, prefix);
    };
    rebuild(QStringLiteral("3_Порт.1_КП"));
    l->Items[0]->Name = QStringLiteral("Насос");
    // Group does not come from the assignment to Name but from BuildGroup: "Щит.Дверь" gives
    // "Щит", a name without a dot gives an empty group.
    TParams::BuildGroup(*l->Items[0]);
    l->Items[1]->Name = QStringLiteral("Щит.Дверь");
    TParams::BuildGroup(*l->Items[1]);
    // The prefix equals the one already in use, so the default names do not change and the user's
    // names must survive although neither starts with that prefix.
    rebuild(QStringLiteral("3_Порт.1_КП"));
    EXPECT_EQ(names(*l), QStringList({"Насос", "Щит.Дверь"})) << assign;
    EXPECT_EQ(l->Items[1]->Group, QStringLiteral("Щит"));
    // A new prefix puts the short names under it.
    rebuild(QStringLiteral("4_Порт.1_КП"));
    // The second row loses its own group here: "Щит.Дверь" keeps just "Дверь" and goes under the
    // new prefix.
    EXPECT_EQ(names(*l), QStringList({"4_Порт.1_КП.Насос", "4_Порт.1_КП.Дверь"})) << assign;
  }
}

TEST_F(Lists, APrefixHoldingPlaceholdersIsTakenAsItStands) {
  // A user's caption or place may hold "%1" or "%2": the default name (the
  // storage key) must carry it unchanged.
  auto l = make(pkTS);
  // QString::arg replaces the lowest-numbered placeholder it finds, so a name built by chained arg
  // calls would put the row's part into the user's "%1".
  l->SetCount(2, QStringLiteral("3_Порт.Цех %1"));
  EXPECT_EQ(names(*l), QStringList({"3_Порт.Цех %1.Пр1", "3_Порт.Цех %1.Пр2"}));
  l->Assign({QStringLiteral("связь_%2")}, QStringLiteral("3_Порт %1"));
  EXPECT_EQ(l->Items[0]->DefName, QStringLiteral("3_Порт %1.связь_%2"));
}

TEST_F(Lists, SetCountShrinksByReleasingAndGrowsWithFreshSignals) {
  auto l = make(pkTI);
  l->SetCount(4, QStringLiteral("P"));
  TParam* kept = l->Items[3];
  kept->AddRef();  // a reference row elsewhere still holds row 3
  kept->Name = QStringLiteral("P.Давление");
  // Drops rows 2 and 3. The list gives up its reference to each, so the signal held elsewhere goes
  // from 2 to 1 and lives on, with OwnerList cleared so that it does not point at a list it has
  // left.
  l->SetCount(2, QStringLiteral("P"));
  EXPECT_EQ(l->Count, 2);
  EXPECT_EQ(l->Items[2], nullptr);
  EXPECT_EQ(kept->RefCount, 1u);
  EXPECT_EQ(kept->OwnerList, nullptr);
  l->SetCount(4, QStringLiteral("P"));
  // The old signal is still alive, so its address cannot have been given to the new one and the
  // comparison is reliable.
  EXPECT_NE(l->Items[3], kept);
  EXPECT_EQ(l->Items[3]->Name, QStringLiteral("P.Пр4"));
  // Gives back the extra reference taken above, by now the last one.
  TParam::Release(kept);
}

TEST_F(Lists, RowArraysFollowTheRowsUpToTheLimit) {
  auto l = make(pkTU);
  EXPECT_EQ(l->Items.size(), 0u);
  l->SetCount(3, QStringLiteral("P"));
  EXPECT_LE(l->Items.size(), 8u);
  EXPECT_EQ(l->StorageIndex.size(), 0u);  // nothing written there yet
  // Indexing through a const reference reads rows far past the three held and gets the fill value
  // of each array, -1 or null, instead of running out of bounds.
  const TParams& view = *l;
  EXPECT_EQ(view.StorageIndex[5000], -1);  // a row not held reads as the fill value
  EXPECT_EQ(view.Items[7000], nullptr);

  l->SetCount(TParams::MaxCount, QStringLiteral("P"));
  EXPECT_EQ(l->Items.size(), size_t(TParams::MaxCount));
  EXPECT_EQ(l->Items[TParams::MaxCount - 1]->Name, QStringLiteral("P.Пр8192"));
  // Writing the last row is what brings this array to full size; unlike Items, it does not grow
  // just because rows are added.
  l->LinkOnIndex[TParams::MaxCount - 1] = 7;
  EXPECT_EQ(l->LinkOnIndex.size(), size_t(TParams::MaxCount));

  // A list that shrinks gives the memory back.
  l->SetCount(2, QStringLiteral("P"));
  // The bound leaves room for spare capacity: what matters is that both arrays fall from 8192 to a
  // handful, including the one that was grown by a write.
  EXPECT_LE(l->Items.size(), 16u);
  EXPECT_LE(l->LinkOnIndex.size(), 16u);
  EXPECT_EQ(names(*l), QStringList({"P.Пр1", "P.Пр2"}));
}

TEST_F(Lists, CountsAreBounded) {
  auto l = make(pkTR);
  l->SetCount(TParams::MaxCount + 5, QStringLiteral("P"));
  // Too large a count is cut to the limit, not refused. Assign below does the same with one name
  // too many.
  EXPECT_EQ(l->Count, TParams::MaxCount);
  QStringList many;
  for (int i = 0; i < TParams::MaxCount + 1; ++i) many << QString::number(i);
  l->Assign(many, QString());
  EXPECT_EQ(l->Count, TParams::MaxCount);
}

TEST_F(Lists, AssignReusesByWholeNameNotBySubstring) {
  auto l = make(pkTI);
  l->Assign({"Ua", "Пр_10000", "Ib"}, QStringLiteral("P"));
  TParam* ua = l->Items[0];
  TParam* pr = l->Items[1];
  ua->Name = QStringLiteral("P.Напряжение");
  ua->Gain = 2;
  pr->Name = QStringLiteral("P.Счетчик");
  // "U" and "Пр_1000" are the beginnings of old names and come before the full ones, so a
  // substring match would hand the old signals to the wrong rows. Old rows are found by name
  // without prefix: "Ua" finds the signal whose default name was "P.Ua".
  l->Assign({"U", "Пр_1000", "Ua", "Пр_10000"}, QStringLiteral("Q"));
  ASSERT_EQ(l->Count, 4);
  EXPECT_NE(l->Items[0], ua);  // "U" is not "Ua"
  EXPECT_EQ(l->Items[0]->Name, QStringLiteral("Q.U"));
  EXPECT_EQ(l->Items[0]->Gain, 0.0f);
  EXPECT_NE(l->Items[1], pr);  // "Пр_1000" is not "Пр_10000"
  EXPECT_EQ(l->Items[1]->Name, QStringLiteral("Q.Пр_1000"));
  EXPECT_EQ(l->Items[2], ua);  // user name and gain follow their row, under the new prefix
  EXPECT_EQ(ua->Name, QStringLiteral("Q.Напряжение"));
  EXPECT_EQ(ua->DefName, QStringLiteral("Q.Ua"));
  EXPECT_EQ(ua->Gain, 2.0f);
  EXPECT_EQ(ua->Index, 2);
  EXPECT_EQ(l->Items[3], pr);
  EXPECT_EQ(pr->Name, QStringLiteral("Q.Счетчик"));
}

TEST_F(Lists, AssignWithoutPrefixAndWithDottedNames) {
  auto l = make(pkTS);
  l->Assign({"1_КП.Авария", ""}, QString());
  // With an empty prefix the name stands alone, without a leading dot.
  EXPECT_EQ(l->Items[0]->DefName, QStringLiteral("1_КП.Авария"));
  TParam* a = l->Items[0];
  TParam* empty = l->Items[1];
  // The two names change places. The dotted name is matched as a whole, so its signal moves from
  // row 0 to row 1 and then takes the prefix.
  l->Assign({"", "1_КП.Авария"}, QStringLiteral("3_Порт"));
  EXPECT_NE(l->Items[0], empty);  // an empty name reuses nothing
  EXPECT_EQ(l->Items[1], a);
  EXPECT_EQ(a->DefName, QStringLiteral("3_Порт.1_КП.Авария"));
}

TEST_F(Lists, ReprefixAndBuildGroup) {
  // The number is the length of the old prefix: six characters of "2_Порт" are cut and the rest
  // goes under the new one. A length of 0 puts the whole name there, and a length past the end
  // leaves just the prefix and its dot.
  EXPECT_EQ(TParams::Reprefix(QStringLiteral("2_Порт.Насос"), 6, QStringLiteral("5_Порт")), QStringLiteral("5_Порт.Насос"));
  EXPECT_EQ(TParams::Reprefix(QStringLiteral("Насос"), 0, QStringLiteral("P")), QStringLiteral("P.Насос"));
  EXPECT_EQ(TParams::Reprefix(QStringLiteral("ab"), 5, QStringLiteral("P")), QStringLiteral("P."));
  // 70 characters of prefix, a dot and "x.y" make 74, which is cut to 64.
  EXPECT_EQ(TParams::Reprefix(QStringLiteral("x.y"), 0, QString(70, QLatin1Char('a'))).size(), 64);

  struct Case {
    const char* name;
    const char* group;
    const char* shortName;
  };
  // In "a..b.c" the group "a.b" is not how the name begins, and the short name is then the whole
  // name.
  const Case cases[] = {
      {"Насос", "", "Насос"},
      {"3_Порт.Насос", "3_Порт", "Насос"},
      {"3_Порт.1_КП.Ua", "3_Порт.1_КП", "Ua"},
      {"a..b.c", "a.b", "a..b.c"},  // empty words are skipped in the group
      {".x", "x", ".x"},
  };
  for (const Case& c : cases) {
    TTS p;
    p.Name = QString::fromUtf8(c.name);
    TParams::BuildGroup(p);
    EXPECT_EQ(p.Group, QString::fromUtf8(c.group)) << c.name;
    EXPECT_EQ(p.ShortName(), QString::fromUtf8(c.shortName)) << c.name;
  }
}

TEST_F(Lists, ReferenceCountIsWiderThanAByte) {
  auto own = make(pkTS);
  own->SetCount(1, QStringLiteral("P"));
  TParam* p = own->Items[0];
  // 300 reference lists hold it.
  std::vector<std::unique_ptr<TParams>> holders;
  for (int i = 0; i < 300; ++i) {
    holders.push_back(make(pkTS));
    holders.back()->ListMode = lmReference;
    holders.back()->Items[0] = p;
    holders.back()->Count = 1;
    // The list is filled by hand, so its reference must be counted by hand too; its destructor
    // will release one.
    p->AddRef();
  }
  // One owner and 300 holders. A byte would have wrapped to 45, and the signal would be freed
  // while lists still point at it.
  EXPECT_EQ(p->RefCount, 301u);
  own.reset();
  // Destroys 299 holders; with the owner gone as well, one reference is left.
  holders.resize(1);
  EXPECT_EQ(p->RefCount, 1u);
  EXPECT_EQ(p->Name, QStringLiteral("P.Пр1"));  // still alive (ASan would object otherwise)
  holders.clear();
}

TEST_F(Lists, FreeingATuSignalDropsItsLinks) {
  auto ts = make(pkTS);
  ts->SetCount(1, QStringLiteral("P"));
  auto tu = make(pkTU);
  tu->SetCount(1, QStringLiteral("P"));
  tu->Items[0]->BlockOn = ts->Items[0];
  tu->Items[0]->BlockOff = ts->Items[0];
  // The same signal sits in both link fields and counts once for each, so it stands at 3 until the
  // freed signal gives back two.
  ts->Items[0]->RefCount += 2;
  tu.reset();
  EXPECT_EQ(ts->Items[0]->RefCount, 1u);
}

TEST_F(Lists, MarkAllLocksEveryRow) {
  auto l = make(pkTU);
  l->SetCount(3, QStringLiteral("P"));
  l->MarkAll();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(l->Items[size_t(i)]->Locked);
}

TEST_F(Lists, OldLayoutIsChosenByTheIdentity) {
  struct Case {
    uint8_t type, major;
    bool old;
  };
  // Type 18 appears with major 1 and 2, and major 1 with types 18 and 25, so neither field alone
  // decides.
  for (const Case& c : {Case{18, 1, true}, Case{21, 0, true}, Case{25, 1, false}, Case{18, 2, false}}) {
    ControllerIdent id;
    id.Type = c.type;
    id.Major = c.major;
    // The casts make the bytes print as numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(UsesOldListLayout(id), c.old) << int(c.type) << "/" << int(c.major);
  }
}

// A damaged image may give counts that, summed over its lists, ask for far
// more signals than any saved configuration holds: the load creates no more
// than the budget allows, says so once, and counts as read in part.
TEST(LoadedSignals, ALoadCreatesNoMoreThanItsBudgetAndSaysSoOnce) {
  // Every way a load makes rows: a count, names, unresolved references.
  const QStringList names(TParams::MaxCount, QStringLiteral("x"));
  const struct Case {
    const char* what;
    std::function<void(TParams&)> fill;
  } cases[] = {
      {"counts", [](TParams& l) { l.SetCount(TParams::MaxCount, QStringLiteral("P")); }},
      {"names", [&](TParams& l) { l.Assign(names, QStringLiteral("P")); }},
      {"references",
       [](TParams& l) {
         // Sets the count with no signals behind it; BindToStorage then has to create a row for
         // each reference it cannot resolve, and these draw on the budget too.
         l.ListMode = lmReference;
         l.Count = TParams::MaxCount;
         l.BindToStorage();
       }},
  };
  for (const Case& c : cases) {
    // The context keeps using the driver and the lists use the context, so the order of
    // declaration makes the lists go first and the driver last.
    RecordingBoxes driver;
    ModelContext ctx{&driver};
    std::vector<std::unique_ptr<TParams>> lists;
    ctx.config.StartRead(0, 0);
    const int full = TConfig::MaxLoadedSignals / TParams::MaxCount;
    // Two lists more than fit: the first runs into the budget, the second shows that the message
    // is not repeated.
    for (int i = 0; i < full + 2; ++i) {
      lists.emplace_back(TParams::Create(pkTS, ctx, nullptr));
      c.fill(*lists.back());
    }
    for (int i = 0; i < full; ++i) EXPECT_EQ(lists[size_t(i)]->Count, TParams::MaxCount) << c.what << ' ' << i;
    EXPECT_EQ(lists[size_t(full)]->Count, 0) << c.what;
    EXPECT_EQ(lists[size_t(full + 1)]->Count, 0) << c.what;
    EXPECT_TRUE(ctx.config.Skipped()) << c.what;
    // Asserts, because the next check reads the first element.
    ASSERT_EQ(driver.errors().size(), 1) << c.what;
    EXPECT_TRUE(driver.errors()[0].startsWith(QStringLiteral("Записи конфигурации повреждены")))
        << driver.errors()[0].toStdString();

    // Outside a load the user's own lists are not bounded by it.
    ctx.config.EndRead();
    // The same list that was refused rows during the load now gets them, although the budget was
    // used up.
    lists.back()->SetCount(5, QStringLiteral("P"));
    EXPECT_EQ(lists.back()->Count, 5) << c.what;
  }
}
