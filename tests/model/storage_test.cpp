/*
 * Checks how the storage gathers the signals of the lists in the tree into one collection per
 * kind, and how the button and drop methods change the current list. The fixture builds a fresh
 * tree for each test but does not call Rebuild, so a test that needs positions calls it first.
 * Click methods take their target from ctx.CurrentItem and their source from the collection shown
 * by ActivePage. Own lists, reference lists and collections share the same signal objects, so many
 * checks read RefCount: one for the owning list and one more for each reference held.
 */
#include "model/context.h"
#include "model/frame.h"
#include "model/params.h"
#include "model/storage.h"
#include "support/recording_boxes.h"
#include "list_items.h"

#include <gtest/gtest.h>

namespace {

class Storage : public ::testing::Test {
protected:
  // Members are built in the order they are declared: driver must stand before ctx, which is given
  // its address, and ctx before st, top and the lists made from it.
  RecordingBoxes driver;
  ModelContext ctx{&driver};
  TStorage& st = *ctx.Storage;
  TreeTop top{ctx};

  // A DI board with 12 ТС and a port whose device has 4 ТС.
  ListBoard* di = top.board();
  // The text is the prefix of the default names: the row with index 0 becomes 1_Плата.Пр1, so the
  // number in a name is one above the row index.
  TParams* diTS = di->own.add(ctx, di->Node, pkTS, 12, QStringLiteral("1_Плата"));
  ListPort* port = top.port();
  ListPort* dev = top.device(port);
  TParams* devTS = dev->own.add(ctx, dev->Node, pkTS, 4, QStringLiteral("3_Порт.1_КП"));

  TParams* ts() const { return st.Collection(pkTS); }
  // Only sets the flag and never clears others. Signals selected earlier stay selected, so tests
  // that select in several steps reset Selected in between.
  void select(TParams* l, std::initializer_list<int> rows) {
    for (int r : rows) l->Items[size_t(r)]->Selected = true;
  }
  // Stands in for a click in the tree: the enable rules and click methods of the storage work on
  // this item.
  void makeCurrent(TItem* item) { ctx.CurrentItem = item; }
};

// Records what the list frames were asked to show.
class FakeFrame : public IEditorFrame {
public:
  QString frameClass() const override { return QStringLiteral("TFrameTS"); }
  void readInto(TItem&) override {}
  // Keeps the pointers in call order, so a test can check which items were shown and in what
  // sequence.
  void showFrom(TItem& item) override { shown.push_back(&item); }
  int helpContext() const override { return 38; }
  std::vector<TItem*> shown;
};

}  // namespace

// Positions run on across lists: the board takes 0 to 11, so row i of the device is found at 12 +
// i.
TEST_F(Storage, RebuildNumbersBoardsFirstThenPortsInTreeOrder) {
  st.Rebuild();
  ASSERT_EQ(ts()->Count, 16);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(st.IndexOfParam(pkTS, diTS->Items[size_t(i)]), i);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(st.IndexOfParam(pkTS, devTS->Items[size_t(i)]), 12 + i);
  // The last device signal is at 12 + 3 = 15, or 0x0F, so the address 0x200F requires a
  // BaseAddress of 0x2000.
  EXPECT_EQ(ts()->BaseAddress + st.IndexOfParam(pkTS, devTS->Items[3]), 0x200F);
  EXPECT_EQ(st.Collection(pkTU)->Count, 0);
  EXPECT_EQ(ts()->ListMode, lmStorage);
}

// Tree order decides among ports, not the order of creation. The second port starts behind the
// device's four signals, at 12 + 4 = 16. Once it is moved to the front its two signals take 12 and
// 13, and the device starts at 14. The new numbers are read only after another Rebuild.
TEST_F(Storage, MovingAPortRenumbers) {
  ListPort* second = top.port();
  TParams* secondTS = second->own.add(ctx, second->Node, pkTS, 2, QStringLiteral("4_Порт"));
  st.Rebuild();
  EXPECT_EQ(st.IndexOfParam(pkTS, devTS->Items[0]), 12);
  EXPECT_EQ(st.IndexOfParam(pkTS, secondTS->Items[0]), 16);
  ctx.tree.moveNode(second->Node, top.procNode, 0);
  st.Rebuild();
  EXPECT_EQ(st.IndexOfParam(pkTS, secondTS->Items[0]), 12);
  EXPECT_EQ(st.IndexOfParam(pkTS, devTS->Items[0]), 14);
}

// A disabled storage collects nothing on Rebuild. Enabling it is followed by a Rebuild here before
// the 16 signals are expected.
TEST_F(Storage, RebuildNeedsAnEnabledStorageAndMoreThanTheRoot) {
  st.SetEnabled(false);
  st.Rebuild();
  EXPECT_EQ(ts()->Count, 0);
  st.SetEnabled(true);
  st.Rebuild();
  EXPECT_EQ(ts()->Count, 16);

  ModelContext bare;
  new TBlock(bare, bare.tree.addTop());
  bare.Storage->Rebuild();  // only the controller node: nothing to do
  EXPECT_EQ(bare.Storage->Collection(pkTS)->Count, 0);
}

// All lookups are per kind and report a miss as nullptr or -1. The Acquire variants also add a
// reference for the caller, which the Find variants do not.
TEST_F(Storage, Lookups) {
  st.Rebuild();
  TParam* p = devTS->Items[1];
  // Only Name changes and DefName keeps the text ending in Пр2. That is why FindByDefName still
  // finds the signal by its old text and does not know the new one.
  p->Name = QStringLiteral("3_Порт.1_КП.Авария");
  EXPECT_EQ(st.FindByDefName(pkTS, QStringLiteral("3_Порт.1_КП.Пр2")), p);
  EXPECT_EQ(st.FindByDefName(pkTS, QStringLiteral("3_Порт.1_КП.Авария")), nullptr);
  EXPECT_EQ(st.FindByName(pkTS, QStringLiteral("3_Порт.1_КП.Авария")), p);
  EXPECT_EQ(st.FindByName(pkTS, QString()), nullptr);
  EXPECT_EQ(st.FindByName(pkTU, QStringLiteral("3_Порт.1_КП.Авария")), nullptr);
  // No collection belongs to kind 9; the lookup answers nullptr instead of failing.
  EXPECT_EQ(st.FindByName(9, QStringLiteral("x")), nullptr);

  EXPECT_EQ(st.AcquireByName(pkTS, QStringLiteral("3_Порт.1_КП.Авария")), p);
  EXPECT_EQ(p->RefCount, 2u);
  // Position 13 is row 1 of the device, 13 - 12, so this is the same signal again and its count
  // goes from 2 to 3.
  EXPECT_EQ(st.AcquireByIndex(pkTS, 13), p);
  EXPECT_EQ(p->RefCount, 3u);
  EXPECT_EQ(st.AcquireByIndex(pkTS, 16), nullptr);  // == Count
  EXPECT_EQ(st.AcquireByIndex(pkTS, -1), nullptr);
  // Sets the count back to the owner's single reference, in place of releasing the two acquired
  // above.
  p->RefCount = 1;

  // A signal that is in no list, a null pointer and a signal asked for under another kind all give
  // -1.
  TTS stranger;
  EXPECT_EQ(st.IndexOfParam(pkTS, &stranger), -1);
  EXPECT_EQ(st.IndexOfParam(pkTS, nullptr), -1);
  EXPECT_EQ(st.IndexOfParam(pkTU, p), -1);

  QStringList names;
  st.GetNames(pkTS, names);
  ASSERT_EQ(names.size(), 16);
  EXPECT_EQ(names[0], QStringLiteral("1_Плата.Пр1"));
  EXPECT_EQ(names[13], QStringLiteral("3_Порт.1_КП.Авария"));
}

TEST_F(Storage, IndexOfParamIsRightWhereTheDirectPathCannotBe) {
  // A list filled without SetCount: the rows carry no usable row numbers.
  ListPort* other = top.port();
  TParams* odd = TParams::Create(pkTS, ctx, ctx.tree.addChild(other->Node));
  other->own.lists.push_back(odd);
  for (int i = 0; i < 3; ++i) odd->Items[size_t(i)] = new TTS;
  // A misleading row number on purpose: trusting it would place the first row at 16 + 2 = 18,
  // while its true position is 16. IndexOfParam must therefore confirm the row or search for it.
  odd->Items[0]->Index = 2;
  odd->Count = 3;
  st.Rebuild();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(st.IndexOfParam(pkTS, odd->Items[size_t(i)]), 16 + i);
  EXPECT_EQ(st.IndexOfParam(pkTS, diTS->Items[5]), 5);
}

// RelinkAndIndex takes the pointer by reference and may replace it. A signal outside the storage
// is exchanged for the listed one of the same name, with the reference moved along, and the
// position of the listed one is returned.
TEST_F(Storage, RelinkAndIndexMovesALostReferenceOntoTheSignalOfItsName) {
  st.Rebuild();
  auto* lost = new TTS;
  lost->Name = diTS->Items[4]->Name;
  // ref takes over the only reference to lost. After the call lost is a dangling pointer, and only
  // ref may be used.
  TParam* ref = lost;
  EXPECT_EQ(st.RelinkAndIndex(pkTS, ref), 4);  // lost was freed
  EXPECT_EQ(ref, diTS->Items[4]);
  EXPECT_EQ(ref->RefCount, 2u);
  TParam::Release(ref);

  TParam* held = devTS->Items[0];
  // A signal that is already listed keeps its pointer and gains no reference; only its position,
  // 12, is returned.
  EXPECT_EQ(st.RelinkAndIndex(pkTS, held), 12);
  EXPECT_EQ(held->RefCount, 1u);
  TParam* none = nullptr;
  EXPECT_EQ(st.RelinkAndIndex(pkTS, none), -1);
  auto* nameless = new TTS;
  TParam* n = nameless;
  // Without a name there is nothing to match, so the pointer stays as it was and the caller still
  // owns the object. Hence the delete below.
  EXPECT_EQ(st.RelinkAndIndex(pkTS, n), -1);
  EXPECT_EQ(n, nameless);
  delete nameless;
}

// Collections list signals without counting themselves as holders. RefCount stays at 1 through
// filling, clearing and destruction; a release on any of these paths would free a signal its own
// list still uses.
TEST_F(Storage, CollectionsHoldNoReferences) {
  st.Rebuild();
  EXPECT_EQ(diTS->Items[0]->RefCount, 1u);
  st.ClearLists();
  EXPECT_EQ(ts()->Count, 0);
  EXPECT_EQ(diTS->Items[0]->RefCount, 1u);
  st.Rebuild();
  {
    // A storage going away releases nothing either.
    ModelContext other;
    TParams* c = other.Storage->Collection(pkTS);
    // Puts a foreign signal into the row with no reference taken. The context is destroyed at the
    // end of this block, and its collection must leave the count alone.
    c->Items[0] = diTS->Items[0];
    c->Count = 1;
  }
  EXPECT_EQ(diTS->Items[0]->RefCount, 1u);
}

TEST_F(Storage, DeletingAListNodeLeavesNoFreedSignalListed) {
  st.Rebuild();
  TParam* firstOfDevice = devTS->Items[0];
  EXPECT_EQ(st.FindByName(pkTS, QStringLiteral("3_Порт.1_КП.Пр1")), firstOfDevice);
  // From here firstOfDevice dangles, so the checks below go by name, position and count. The whole
  // collection is emptied, board signals included, not just the four rows of the device.
  ctx.tree.deleteNode(dev->Node);  // frees the device, its list and its signals
  // Until the rebuild the storage lists nothing at all.
  EXPECT_EQ(ts()->Count, 0);
  EXPECT_EQ(st.FindByName(pkTS, QStringLiteral("3_Порт.1_КП.Пр1")), nullptr);
  EXPECT_EQ(st.AcquireByIndex(pkTS, 12), nullptr);
  st.Rebuild();
  EXPECT_EQ(ts()->Count, 12);
}

// Whatever frees signals empties the collection at once, since its rows are bare pointers. Growing
// leaves the old 16 rows valid, so the new ones just wait for the next Rebuild. After the cut to
// 10 a Rebuild finds 10 + 4 = 14, and after Assign leaves two device rows, 10 + 2 = 12.
TEST_F(Storage, ShrinkingOrReassigningAListedListInvalidatesTheStorage) {
  st.Rebuild();
  diTS->SetCount(20, QStringLiteral("1_Плата"));  // growing frees nothing
  EXPECT_EQ(ts()->Count, 16);
  diTS->SetCount(10, QStringLiteral("1_Плата"));
  EXPECT_EQ(ts()->Count, 0);
  st.Rebuild();
  EXPECT_EQ(ts()->Count, 14);
  devTS->Assign({"A", "B"}, QStringLiteral("3_Порт.1_КП"));
  EXPECT_EQ(ts()->Count, 0);
  st.Rebuild();
  EXPECT_EQ(ts()->Count, 12);
  EXPECT_EQ(st.IndexOfParam(pkTS, devTS->Items[1]), 11);
}

// The fixture's 16 signals come first, so of the 8192 on the new port only 8176 fit and 16 are
// left over. The last of them is not listed and gives -1. A second Rebuild with the same surplus
// adds no further message.
TEST_F(Storage, SurplusBeyondTheCollectionIsReportedOnce) {
  ListPort* big = top.port();
  big->own.add(ctx, big->Node, pkTS, TParams::MaxCount, QStringLiteral("5_Порт"));
  st.Rebuild();
  EXPECT_EQ(ts()->Count, TParams::MaxCount);
  EXPECT_EQ(st.Surplus(pkTS), 16);
  ASSERT_EQ(driver.errors().size(), 1);
  EXPECT_TRUE(driver.errors()[0].startsWith(QStringLiteral("Сигналов ТС больше 8192")));
  st.Rebuild();
  EXPECT_EQ(driver.errors().size(), 1);
  EXPECT_EQ(st.IndexOfParam(pkTS, big->own.lists[0]->Items[TParams::MaxCount - 1]), -1);
}

// A reference row outlives the device its signal came from, and finds its way back through
// DefName. Name cannot serve as the key, because the user has changed it here.
TEST_F(Storage, RebindListMarksLostRowsAndRelinksThemWhenTheirKeyReturns) {
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  makeCurrent(ref);
  st.ActivePage = 0;
  select(devTS, {2});
  st.AddSelectClick();
  ASSERT_EQ(ref->Count, 1);
  TParam* old = ref->Items[0];
  old->Name = QStringLiteral("3_Порт.1_КП.Насос");
  devTS->Items[2]->Selected = false;

  // The device's list gives up its reference, which leaves the one of the row: the count falls
  // from 2 to 1 and the object survives, marked as not in the storage by the next Rebuild.
  ctx.tree.deleteNode(dev->Node);
  st.Rebuild();
  EXPECT_EQ(ref->Items[0], old);  // kept alive by the reference
  EXPECT_TRUE(old->NotInStorage);
  EXPECT_EQ(old->RefCount, 1u);

  // A new device with the same default names: the row moves onto the new
  // signal and hands it the user's name.
  ListPort* again = top.device(port);
  TParams* againTS = again->own.add(ctx, again->Node, pkTS, 4, QStringLiteral("3_Порт.1_КП"));
  st.Rebuild();
  EXPECT_EQ(ref->Items[0], againTS->Items[2]);
  EXPECT_EQ(againTS->Items[2]->Name, QStringLiteral("3_Порт.1_КП.Насос"));
  // One reference is the new device's own, the other belongs to the row that was moved onto the
  // signal.
  EXPECT_EQ(againTS->Items[2]->RefCount, 2u);
  EXPECT_FALSE(ref->Items[0]->NotInStorage);
}

// While NeedsBinding is set, Rebuild leaves the rows of a reference list alone, even if their
// signal is gone. Once the flag is cleared, the next Rebuild marks the same row as lost.
TEST_F(Storage, RebindListLeavesUnboundListsAndKnownRowsAlone) {
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  ref->Items[0] = st.AcquireByIndex(pkTS, 0);
  ref->Count = 1;
  ref->NeedsBinding = true;
  ctx.tree.deleteNode(di->Node);
  st.Rebuild();
  EXPECT_FALSE(ref->Items[0]->NotInStorage);  // not yet bound: untouched
  ref->NeedsBinding = false;
  st.Rebuild();
  EXPECT_TRUE(ref->Items[0]->NotInStorage);
}

// StorageIndex holds collection positions that BindToStorage turns into signals. Position 13 is
// row 1 of the device, 13 - 12, and gains a reference. Position 16 equals the count, one past the
// end, so that row becomes an empty signal with its staged name, marked as lost. Row 2, with -1
// and no staged name, stays plainly empty and is not marked.
TEST_F(Storage, BindToStorageFillsRowsByPositionAndKeepsStagedNames) {
  st.Rebuild();
  TParams* ref = port->addRef(pkTS);
  ref->Count = 3;
  ref->StorageIndex[0] = 13;
  ref->StorageIndex[1] = 16;  // beyond the collection
  ref->StorageIndex[2] = -1;
  ref->StagedNames = {QString(), QStringLiteral("Старое имя"), QString()};
  ref->NeedsBinding = true;
  ref->BindToStorage();
  EXPECT_FALSE(ref->NeedsBinding);
  EXPECT_EQ(ref->Items[0], devTS->Items[1]);
  EXPECT_EQ(devTS->Items[1]->RefCount, 2u);
  EXPECT_EQ(ref->Items[1]->Kind(), pkNone);
  EXPECT_EQ(ref->Items[1]->Name, QStringLiteral("Старое имя"));
  EXPECT_EQ(ref->Items[1]->DefName, QStringLiteral("Старое имя"));
  EXPECT_TRUE(ref->Items[1]->NotInStorage);
  EXPECT_TRUE(ref->Items[2]->Name.isEmpty());
  EXPECT_FALSE(ref->Items[2]->NotInStorage);
}

// The link numbers of a ТУ row are positions in the ТС collection: 3 is on the board and 15 is row
// 3 of the device. Both -1 and a number past the end, such as 99, leave the link null. A link that
// is made holds a reference.
TEST_F(Storage, BindToStorageLinksTuRows) {
  TParams* tu = dev->own.add(ctx, dev->Node, pkTU, 2, QStringLiteral("3_Порт.1_КП"));
  st.Rebuild();
  tu->LinkOnIndex[0] = 3;
  tu->LinkOffIndex[0] = -1;
  tu->LinkOnIndex[1] = 99;
  tu->LinkOffIndex[1] = 15;
  tu->NeedsBinding = true;
  tu->BindToStorage();
  EXPECT_EQ(tu->Items[0]->BlockOn, diTS->Items[3]);
  EXPECT_EQ(tu->Items[0]->BlockOff, nullptr);
  EXPECT_EQ(tu->Items[1]->BlockOn, nullptr);
  EXPECT_EQ(tu->Items[1]->BlockOff, devTS->Items[3]);
  EXPECT_EQ(diTS->Items[3]->RefCount, 2u);
  // Row 1 is cut off, and with it the reference its BlockOff held on the device signal, so the
  // count returns from 2 to 1.
  tu->SetCount(1, QStringLiteral("3_Порт.1_КП"));  // the freed ТУ drops its link
  EXPECT_EQ(devTS->Items[3]->RefCount, 1u);
}

TEST_F(Storage, ButtonEnableRules) {
  TParams* ref = port->addRef(pkTI);
  TParams* ownTI = dev->own.add(ctx, dev->Node, pkTI, 2, QStringLiteral("3_Порт.1_КП"));
  struct Case {
    TItem* current;
    // Page 0 shows the ТС collection and page 2 the ТИ collection. Adding needs a page that
    // matches the kind of the current reference list.
    int page;
    // refButtons stands for the four buttons that need just a reference list, add for the two that
    // take signals from the tab, nameMove for both directions, and tmpl for the template button.
    bool refButtons, add, nameMove, tmpl;
  };
  // Must be set for the table: the own ТИ list expects an enabled template button, which is
  // refused again below once no template is stored.
  st.TiTemplateStored = true;
  const Case cases[] = {
      {nullptr, 0, false, false, false, false},
      {ref, 2, true, true, false, false},
      {ref, 0, true, false, false, false},  // another tab: nothing to add
      {ownTI, 2, false, false, true, true},
      {devTS, 0, false, false, true, false},
      {port, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    makeCurrent(c.current);
    st.ActivePage = c.page;
    EXPECT_TRUE(st.DefaultNameEnabled());
    EXPECT_EQ(st.AddFreeEnabled(), c.refButtons);
    EXPECT_EQ(st.ClearSelectEnabled(), c.refButtons);
    EXPECT_EQ(st.DelSelectEnabled(), c.refButtons);
    EXPECT_EQ(st.DelAllEnabled(), c.refButtons);
    EXPECT_EQ(st.AddSelectEnabled(), c.add);
    EXPECT_EQ(st.AddAllEnabled(), c.add);
    EXPECT_EQ(st.NameUpEnabled(), c.nameMove);
    EXPECT_EQ(st.NameDownEnabled(), c.nameMove);
    EXPECT_EQ(st.SetTemplateEnabled(), c.tmpl);
  }
  // With the whole list marked, moving names is refused, although the same list allowed it in the
  // table above.
  devTS->MarkAll();
  makeCurrent(devTS);
  EXPECT_FALSE(st.NameUpEnabled());
  st.TiTemplateStored = false;
  makeCurrent(ownTI);
  EXPECT_FALSE(st.SetTemplateEnabled());

  // A ТС-2 style port (mode 3) may take drags from its tab.
  port->ListKind = pkTS;
  port->ListMode = lmPortRecords;
  makeCurrent(port);
  st.ActivePage = 0;
  EXPECT_TRUE(st.AddSelectEnabled());
  select(diTS, {0});
  st.AddSelectClick();  // changes nothing for such a port
  EXPECT_EQ(diTS->Items[0]->RefCount, 1u);
}

// Clicking twice adds the two signals once, since a signal the list already holds is passed over.
// AddAll then appends the other 14 in collection order, so row 2 is the board's first signal.
// DelAll gives back just the references of this list.
TEST_F(Storage, AddSelectAndAddAllTakeEachSignalOnce) {
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  makeCurrent(ref);
  st.ActivePage = 0;
  select(diTS, {1, 3});
  st.AddSelectClick();
  st.AddSelectClick();
  ASSERT_EQ(ref->Count, 2);
  EXPECT_EQ(ref->Items[0], diTS->Items[1]);
  EXPECT_EQ(ref->Items[1], diTS->Items[3]);
  EXPECT_EQ(diTS->Items[1]->RefCount, 2u);
  EXPECT_TRUE(diTS->Items[1]->Selected);  // stays selected
  st.AddAllClick();
  EXPECT_EQ(ref->Count, 16);
  EXPECT_EQ(ref->Items[2], diTS->Items[0]);
  EXPECT_EQ(diTS->Items[3]->RefCount, 2u);
  st.DelAllClick();
  EXPECT_EQ(ref->Count, 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(diTS->Items[size_t(i)]->RefCount, 1u);
  EXPECT_EQ(ts()->Count, 16);  // own signals stay in the storage
}

TEST_F(Storage, AddFreeClearSelectAndDelSelectOnAReferenceList) {
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  makeCurrent(ref);
  // A row filled by hand needs a reference of its own, which AcquireByIndex supplies. Count is set
  // afterwards, once the rows are in place.
  for (int i = 0; i < 4; ++i) ref->Items[size_t(i)] = st.AcquireByIndex(pkTS, i);
  ref->Count = 4;

  // The empty row goes in at the given index and the following row is returned, so 2 gives 3. With
  // -1 it goes to the front and the result is 1.
  EXPECT_EQ(st.AddFreeClick(2), 3);
  ASSERT_EQ(ref->Count, 5);
  EXPECT_EQ(ref->Items[2]->Kind(), pkNone);
  EXPECT_EQ(ref->Items[3], diTS->Items[2]);
  EXPECT_EQ(st.AddFreeClick(-1), 1);
  EXPECT_EQ(ref->Items[0]->Kind(), pkNone);
  EXPECT_EQ(ref->Count, 6);

  // rows: empty, Пр1, Пр2, empty, Пр3, Пр4
  diTS->Items[1]->Selected = true;
  // Clearing keeps the row and replaces its signal with an empty one, so no other row moves. The
  // reference and the selection of the signal are dropped.
  st.ClearSelectClick();
  EXPECT_EQ(ref->Items[2]->Kind(), pkNone);
  EXPECT_EQ(diTS->Items[1]->RefCount, 1u);
  EXPECT_FALSE(diTS->Items[1]->Selected);

  diTS->Items[0]->Selected = true;
  diTS->Items[3]->Selected = true;
  ref->Items[0]->Selected = true;
  // Before the click the rows are empty, Пр1, empty, empty, Пр3, Пр4. Rows 0, 1 and 5 are
  // selected, so two empty rows and Пр3 close up to the front, and the slot behind the new end is
  // null.
  st.DelSelectClick();
  ASSERT_EQ(ref->Count, 3);
  EXPECT_EQ(ref->Items[0]->Kind(), pkNone);
  EXPECT_EQ(ref->Items[1]->Kind(), pkNone);
  EXPECT_EQ(ref->Items[2], diTS->Items[2]);
  EXPECT_EQ(ref->Items[3], nullptr);
  EXPECT_EQ(diTS->Items[0]->RefCount, 1u);
  EXPECT_EQ(diTS->Items[3]->RefCount, 1u);
}

TEST_F(Storage, AddFreeRefusesAFullList) {
  TParams* ref = port->addRef(pkTS);
  makeCurrent(ref);
  // Every row up to Count must hold an object, so the empty ones are created before Count is
  // raised to the limit. The refused insert then returns -1 and beeps once, with the list left as
  // it was.
  for (int i = 0; i < TParams::MaxCount; ++i) ref->CreateEmptyParam(i);
  ref->Count = TParams::MaxCount;
  EXPECT_EQ(st.AddFreeClick(0), -1);
  EXPECT_EQ(ref->Count, TParams::MaxCount);
  EXPECT_EQ(driver.beeps, 1);
}

// Only names and selection change places; the signals and their DefName stay in their rows. Moving
// up takes the upper row first: Пр3, Пр4, Пр5 become Пр4, Пр3, Пр5 and then Пр4, Пр5, Пр3. Moving
// down undoes this, so all names equal their defaults again.
TEST_F(Storage, NameMovesSwapNamesAndCarryTheSelection) {
  st.Rebuild();
  makeCurrent(diTS);
  select(diTS, {3, 4});
  st.NameUpClick();
  EXPECT_EQ(diTS->Items[2]->Name, QStringLiteral("1_Плата.Пр4"));
  EXPECT_EQ(diTS->Items[3]->Name, QStringLiteral("1_Плата.Пр5"));
  EXPECT_EQ(diTS->Items[4]->Name, QStringLiteral("1_Плата.Пр3"));
  EXPECT_TRUE(diTS->Items[2]->Selected && diTS->Items[3]->Selected && !diTS->Items[4]->Selected);
  st.NameDownClick();
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(diTS->Items[size_t(i)]->Name, diTS->Items[size_t(i)]->DefName);
  EXPECT_TRUE(diTS->Items[3]->Selected && diTS->Items[4]->Selected && !diTS->Items[2]->Selected);

  // DefaultName acts on the selected signals of the active tab.
  diTS->Items[3]->Name = QStringLiteral("x");
  st.ActivePage = 0;
  st.DefaultNameClick();
  EXPECT_EQ(diTS->Items[3]->Name, diTS->Items[3]->DefName);
  EXPECT_FALSE(diTS->Items[3]->Selected);
}

// The template's gain, offset and group name are copied to the selected rows, whose selection is
// then cleared. Row 1 is not selected and keeps its gain of 0.
TEST_F(Storage, SetTemplateAppliesToSelectedTiRows) {
  TParams* ti = dev->own.add(ctx, dev->Node, pkTI, 3, QStringLiteral("3_Порт.1_КП"));
  makeCurrent(ti);
  st.TiTemplateStored = true;
  st.Template = {1.5f, -2.0f, QStringLiteral("Насосы")};
  select(ti, {0, 2});
  st.SetTemplateClick();
  EXPECT_EQ(ti->Items[0]->Gain, 1.5f);
  EXPECT_EQ(ti->Items[2]->Offset, -2.0f);
  EXPECT_EQ(ti->Items[2]->TIGroupName, QStringLiteral("Насосы"));
  EXPECT_EQ(ti->Items[1]->Gain, 0.0f);
  EXPECT_FALSE(ti->Items[0]->Selected);
}

// Selected signals go in before the given row, in collection order. Board row 1 is skipped as
// already held, so two new rows land at 1 and 2 and push it to row 3.
TEST_F(Storage, DropInsertsSelectedSignalsOnceAtTheRow) {
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  makeCurrent(ref);
  st.ActivePage = 0;
  ref->Items[0] = st.AcquireByIndex(pkTS, 0);
  ref->Items[1] = st.AcquireByIndex(pkTS, 1);
  ref->Count = 2;
  select(diTS, {1, 5});
  select(devTS, {0});
  st.InsertSelectedAt(1);
  ASSERT_EQ(ref->Count, 4);
  EXPECT_EQ(ref->Items[0], diTS->Items[0]);
  EXPECT_EQ(ref->Items[1], diTS->Items[5]);
  EXPECT_EQ(ref->Items[2], devTS->Items[0]);
  EXPECT_EQ(ref->Items[3], diTS->Items[1]);  // already held: not again
  EXPECT_EQ(diTS->Items[5]->RefCount, 2u);

  // Last means last in collection order: the device signal at position 12 comes after the board's
  // rows 1 and 5. The count is 3 for the owner, the list and this call, and the line below the
  // check gives the extra one back.
  EXPECT_EQ(st.AcquireLastSelected(), devTS->Items[0]);
  EXPECT_EQ(devTS->Items[0]->RefCount, 3u);
  TParam::Release(devTS->Items[0]);
  // The search covers the active tab alone, and nothing is selected on page 1.
  st.ActivePage = 1;
  EXPECT_EQ(st.AcquireLastSelected(), nullptr);
}

// RowFlags is a separate array beside Items, so each insert and delete has to shift both alike. A
// byte left behind the last row must not become the flag of a row added there later.
TEST_F(Storage, RowFlagsMoveWithTheirRowsOnEveryButtonAndDrop) {
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  makeCurrent(ref);
  st.ActivePage = 0;
  for (int i = 0; i < 4; ++i) ref->Items[size_t(i)] = st.AcquireByIndex(pkTS, i);
  ref->Count = 4;
  // The upstream mark on the signals of rows 0 and 3; a stale byte behind the list.
  ref->RowFlags[0] = ref->RowFlags[3] = 1;
  ref->RowFlags[4] = ref->RowFlags[5] = ref->RowFlags[6] = 1;
  auto marked = [&] {
    // Collects the marked signals, not their row numbers, so the result can be compared with the
    // same list however far the rows have moved. Only bit 0 counts.
    std::vector<TParam*> out;
    for (int i = 0; i < ref->Count; ++i)
      if (ref->RowFlags[size_t(i)] & 1) out.push_back(ref->Items[size_t(i)]);
    return out;
  };
  const std::vector<TParam*> mine = {diTS->Items[0], diTS->Items[3]};

  EXPECT_EQ(st.AddFreeClick(1), 2);  // an empty row before Пр2
  EXPECT_EQ(marked(), mine);
  select(diTS, {8});
  st.InsertSelectedAt(0);  // a drop before Пр1
  diTS->Items[8]->Selected = false;
  EXPECT_EQ(ref->Items[0], diTS->Items[8]);
  EXPECT_EQ(marked(), mine);
  select(diTS, {9});
  st.AddSelectClick();  // behind the last row, where a stale byte was
  diTS->Items[9]->Selected = false;
  EXPECT_EQ(ref->Items[6], diTS->Items[9]);
  EXPECT_EQ(marked(), mine);
  diTS->Items[1]->Selected = true;  // goes; the rows behind close up
  st.DelSelectClick();
  EXPECT_EQ(marked(), mine);
  // After a delete the slot behind the last row is zeroed, so the next row added there starts
  // unmarked.
  EXPECT_EQ(ref->RowFlags[size_t(ref->Count)], 0);
  st.DelAllClick();
  diTS->Items[1]->Selected = false;
  select(diTS, {5});
  st.AddSelectClick();
  ASSERT_EQ(ref->Count, 1);
  EXPECT_TRUE(marked().empty());
}

// With FillsPlaceholders set, new signals replace empty rows and nothing shifts, so a row index
// keeps its meaning. New rows are added only when no empty one is left, and only up to MaxRows.
TEST_F(Storage, AListOfFixedPlacesFillsItsPlaceholdersAndMovesNoRow) {
  TParams* ref = port->addRef(pkTS);
  ref->FillsPlaceholders = true;
  ref->MaxRows = 6;
  st.Rebuild();
  makeCurrent(ref);
  st.ActivePage = 0;
  // Rows: Пр1, empty, Пр3, empty, empty.
  for (int i = 0; i < 5; ++i) ref->CreateEmptyParam(i);
  for (int i : {0, 2}) {
    TParam* old = ref->Items[size_t(i)];
    ref->Items[size_t(i)] = st.AcquireByIndex(pkTS, i);
    // The placeholder was replaced in the row but not freed by that, so it is released here.
    ref->ReleaseParam(old);
  }
  ref->Count = 5;
  ref->RowFlags[0] = 1;

  select(diTS, {5});
  st.AddSelectClick();  // the first free place
  diTS->Items[5]->Selected = false;
  EXPECT_EQ(ref->Items[1], diTS->Items[5]);
  select(diTS, {6, 7});
  // Row 4 takes the first signal. The search for the second goes on from the top, where rows 0 to
  // 2 are occupied, and finds row 3.
  st.InsertSelectedAt(4);  // dropped on a placeholder: from there on, then from the top
  diTS->Items[6]->Selected = diTS->Items[7]->Selected = false;
  EXPECT_EQ(ref->Items[4], diTS->Items[6]);
  EXPECT_EQ(ref->Items[3], diTS->Items[7]);
  select(diTS, {8, 9});
  // All five rows are occupied, so the first signal becomes row 5 and the list reaches its limit
  // of 6. The second is refused with a message and gains no reference.
  st.InsertSelectedAt(0);  // no place left: behind the last row, then refused
  EXPECT_EQ(ref->Count, 6);
  EXPECT_EQ(ref->Items[5], diTS->Items[8]);
  EXPECT_EQ(diTS->Items[9]->RefCount, 1u);
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Список ТС вмещает не более 6 строк: лишние не добавлены.")});
  // The signals that were there keep their places and their flags.
  EXPECT_EQ(ref->Items[0], diTS->Items[0]);
  EXPECT_EQ(ref->Items[2], diTS->Items[2]);
  EXPECT_EQ(ref->RowFlags[0], 1);
  EXPECT_EQ(ref->RowFlags[1] | ref->RowFlags[3] | ref->RowFlags[4] | ref->RowFlags[5], 0);
}

TEST_F(Storage, RefreshShowsTheCurrentListThenTheCollections) {
  FakeFrame current, panel;
  TParams* ref = port->addRef(pkTS);
  makeCurrent(ref);
  ctx.CurrentFrame = &current;
  for (int kind = 1; kind <= 6; ++kind) st.Collection(kind)->ListFrame = &panel;
  st.Rebuild();
  ref->Items[0] = st.AcquireByIndex(pkTS, 14);
  // A signal that is in no collection, to get -1 as its StorageIndex next to the real position 14.
  ref->Items[1] = new TTS;
  ref->Count = 2;
  // Forgets whatever the steps above made the frames show, so the checks see RefreshLists alone.
  current.shown.clear();
  panel.shown.clear();
  st.RefreshLists();
  ASSERT_EQ(current.shown.size(), 1u);
  EXPECT_EQ(current.shown[0], ref);
  EXPECT_EQ(ref->StorageIndex[0], 14);  // positions for live values
  EXPECT_EQ(ref->StorageIndex[1], -1);
  const std::vector<TItem*> order = {st.Collection(pkTS), st.Collection(pkMTS), st.Collection(pkTU),
                                     st.Collection(pkTI), st.Collection(pkTII), st.Collection(pkTR)};
  EXPECT_EQ(panel.shown, order);

  // SyncToCurrentItem shows the tab of the current list's kind.
  TParams* ti = port->addRef(pkTI);
  makeCurrent(ti);
  int told = 0;
  st.ButtonsChanged = [&] { ++told; };
  st.SyncToCurrentItem();
  EXPECT_EQ(st.ActivePage, 2);
  EXPECT_EQ(told, 1);
  // The frame is local to this test body while ctx lives until the fixture is destroyed, so the
  // pointer is taken back first.
  ctx.CurrentFrame = nullptr;
}
