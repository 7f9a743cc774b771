// Row logic of the list frames: columns, cell texts, column actions,
// selection, moving rows and unique names.
#include "model/list_rows.h"

#include "list_items.h"
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>

namespace {

// The owner of a reference list answers the address column.
class AddressPort : public ListPort {
public:
  using ListPort::ListPort;
  QString GetParamAddress(int index) override { return QStringLiteral("%1").arg(0x100 + index, 4, 16, QChar('0')); }
};

class Rows : public ::testing::Test {
protected:
  RecordingBoxes driver;
  ModelContext ctx{&driver};
  TStorage& st = *ctx.Storage;
  TreeTop top{ctx};
  ListBoard* board = top.board();
  TParams* ts = board->own.add(ctx, board->Node, pkTS, 8, QStringLiteral("1_Плата"));

  static std::vector<ListColumn> ids(const std::vector<ColumnSpec>& cols) {
    std::vector<ListColumn> out;
    for (const ColumnSpec& c : cols) out.push_back(c.column);
    return out;
  }
  QString name(int row) const { return ts->Items[size_t(row)]->Name; }
};

}  // namespace

TEST_F(Rows, ColumnsByKindAndMode) {
  using C = ListColumn;
  struct Case {
    int kind, mode;
    std::vector<C> cols;
    std::vector<int> widths;  // all but the last, which takes the rest
  };
  const Case cases[] = {
      {pkTS, lmOwn, {C::Number, C::Inversion, C::Type, C::Name}, {49, 80, 44}},
      {pkTU, lmOwn, {C::Number, C::Blocking, C::Name}, {49, 110}},
      {pkTI, lmOwn, {C::Number, C::Calc, C::Group, C::Name}, {49, 90, 90}},
      {pkTII, lmOwn, {C::Number, C::Name}, {49}},
      {pkTR, lmOwn, {C::Number, C::Name}, {49}},
      {pkMTS, lmOwn, {C::Number, C::Name}, {49}},
      {pkTS, lmReference, {C::Number, C::Address, C::Name}, {49, 90}},
      {pkTI, lmReference, {C::Number, C::Address, C::Name}, {49, 90}},
      {pkTU, lmStorage, {C::Number, C::Name}, {49}},
  };
  for (const Case& c : cases) {
    const std::vector<ColumnSpec> cols = ListColumns(c.kind, c.mode);
    EXPECT_EQ(ids(cols), c.cols) << c.kind << "/" << c.mode;
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(cols[i].width, c.widths[i]) << c.kind << "/" << i;
    EXPECT_EQ(cols.front().title, QStringLiteral(" №"));
    EXPECT_EQ(cols.back().title, QStringLiteral("Имя параметра"));
  }
  EXPECT_EQ(ListColumns(pkTS, lmOwn)[1].title, QStringLiteral("Инверсия"));
  EXPECT_EQ(ListColumns(pkTI, lmOwn)[1].title, QStringLiteral("Дорасчет"));
  EXPECT_EQ(ListColumns(pkTU, lmOwn)[1].title, QStringLiteral("Блокировка"));
}

TEST_F(Rows, LiveValuesOnlyForOwnMeasuredKinds) {
  for (int kind = pkTS; kind <= pkMTS; ++kind) {
    std::unique_ptr<TParams> own(TParams::Create(kind, ctx, nullptr));
    const bool want = kind == pkTS || kind == pkTI || kind == pkTII || kind == pkMTS;
    EXPECT_EQ(ListAllowsLiveValues(*own), want) << kind;
    own->ListMode = lmReference;
    EXPECT_FALSE(ListAllowsLiveValues(*own)) << kind;
  }
}

TEST_F(Rows, CellTexts) {
  TParam& p = *ts->Items[3];
  EXPECT_EQ(CellText(*ts, 3, ListColumn::Number), QStringLiteral(" 3"));
  EXPECT_EQ(CellText(*ts, 3, ListColumn::Inversion), QString());
  p.Inversion = 4;
  EXPECT_EQ(CellText(*ts, 3, ListColumn::Inversion), QStringLiteral("Вкл"));
  // An own list shows the part behind the group.
  EXPECT_EQ(CellText(*ts, 3, ListColumn::Name), QStringLiteral("Пр4"));

  TParams* ti = board->own.add(ctx, board->Node, pkTI, 2, QStringLiteral("1_Плата"));
  TParam& t = *ti->Items[0];
  EXPECT_EQ(CellText(*ti, 0, ListColumn::Calc), QString());
  t.Gain = 0.030525f;
  EXPECT_EQ(CellText(*ti, 0, ListColumn::Calc), QStringLiteral("0.030525"));
  t.Gain = 123456.0f;
  EXPECT_EQ(CellText(*ti, 0, ListColumn::Calc), QStringLiteral("1.2346e+05"));
  t.TIGroupName = QStringLiteral("Насосы");
  EXPECT_EQ(CellText(*ti, 0, ListColumn::Group), QStringLiteral("Насосы"));

  TParams* tu = board->own.add(ctx, board->Node, pkTU, 1, QStringLiteral("1_Плата"));
  TParam& u = *tu->Items[0];
  EXPECT_EQ(CellText(*tu, 0, ListColumn::Blocking), QStringLiteral("     |      "));
  u.BlockOn = ts->Items[0];
  ts->Items[0]->AddRef();
  EXPECT_EQ(CellText(*tu, 0, ListColumn::Blocking), QStringLiteral("ТУ_В |      "));
  u.BlockOff = ts->Items[1];
  ts->Items[1]->AddRef();
  EXPECT_EQ(CellText(*tu, 0, ListColumn::Blocking), QStringLiteral("ТУ_В | ТУ_О"));

  // Live values: an integer for ТС, a float with 7 digits for ТИ.
  p.Value = uint32_t(-5);
  EXPECT_EQ(ValueText(p, pkTS), QStringLiteral(" -5"));
  t.Value = std::bit_cast<uint32_t>(3.14159274f);
  EXPECT_EQ(ValueText(t, pkTI), QStringLiteral(" 3.141593"));
}

TEST_F(Rows, ReferenceListsShowTheWholeNameAndTheOwnersAddress) {
  auto* port = new AddressPort(ctx, ctx.tree.addChild(top.procNode));
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  ref->Items[0] = st.AcquireByIndex(pkTS, 2);
  ref->CreateEmptyParam(1);
  ref->Count = 2;
  EXPECT_EQ(CellText(*ref, 0, ListColumn::Name), QStringLiteral("1_Плата.Пр3"));
  EXPECT_EQ(CellText(*ref, 0, ListColumn::Address), QStringLiteral(" 0100"));
  EXPECT_EQ(CellText(*ref, 1, ListColumn::Address), QStringLiteral(" 0101"));
  EXPECT_EQ(CellText(*ref, 1, ListColumn::Name), QString());
  ref->Owner = nullptr;
  EXPECT_EQ(CellText(*ref, 0, ListColumn::Address), QString());
}

TEST_F(Rows, NameColours) {
  TParam& p = *ts->Items[0];
  EXPECT_EQ(NameColourOf(p), NameColour::Black);
  p.Name = QStringLiteral("1_Плата.Насос");
  EXPECT_EQ(NameColourOf(p), NameColour::Blue);
  p.NotInStorage = true;
  EXPECT_EQ(NameColourOf(p), NameColour::Grey);
}

TEST_F(Rows, PairsKeepTheirPartnerConsistent) {
  EXPECT_TRUE(CanChooseType(*ts, 4));
  SetTsPosition(*ts, 4, 1);
  EXPECT_EQ(ts->Items[4]->Position, 1);
  EXPECT_EQ(ts->Items[5]->Position, 2);
  EXPECT_EQ(TypeIconOf(*ts, 4), TypeIcon::Pair);
  // The second of a pair and the row before a pair start offer no type.
  EXPECT_FALSE(CanChooseType(*ts, 5));
  EXPECT_FALSE(CanChooseType(*ts, 3));
  EXPECT_EQ(TypeIconOf(*ts, 5), TypeIcon::None);
  EXPECT_EQ(TypeIconOf(*ts, 3), TypeIcon::None);
  SetTsPosition(*ts, 4, 0);
  EXPECT_EQ(ts->Items[4]->Position, 0);
  EXPECT_EQ(ts->Items[5]->Position, 0);
  EXPECT_EQ(TypeIconOf(*ts, 4), TypeIcon::Single);

  // The last row never starts a pair; nor does a locked row.
  EXPECT_FALSE(CanChooseType(*ts, 7));
  EXPECT_EQ(TypeIconOf(*ts, 7), TypeIcon::None);
  ts->Items[2]->Locked = true;
  EXPECT_FALSE(CanChooseType(*ts, 2));
  EXPECT_FALSE(CanToggleInversion(*ts, 2));
  EXPECT_TRUE(CanToggleInversion(*ts, 1));
  ToggleInversion(*ts, 1);
  EXPECT_EQ(ts->Items[1]->Inversion, 4);
  ToggleInversion(*ts, 1);
  EXPECT_EQ(ts->Items[1]->Inversion, 0);
}

TEST_F(Rows, ATwoPositionTsPortKeepsTypeAndInversion) {
  ListPort* ts2 = top.port();
  ts2->TypeId = 132;
  TParams* ref = ts2->addRef(pkTS);
  for (int i = 0; i < 3; ++i) ref->Items[size_t(i)] = NewParamOfKind(pkTS);
  ref->Count = 3;
  EXPECT_TRUE(OwnedByTs2Port(*ref));
  EXPECT_FALSE(CanToggleInversion(*ref, 0));
  EXPECT_FALSE(CanChooseType(*ref, 0));
}

TEST_F(Rows, Selection) {
  SelectOnly(*ts, 2);
  ToggleSelected(*ts, 5);
  EXPECT_EQ(FirstSelected(*ts), 2);
  // A click on a selected row keeps the whole selection.
  SelectRow(*ts, 5);
  EXPECT_TRUE(ts->Items[2]->Selected && ts->Items[5]->Selected);
  SelectRow(*ts, 6);
  EXPECT_EQ(FirstSelected(*ts), 6);
  EXPECT_FALSE(ts->Items[2]->Selected);
  // Shift: from the first selected row to the clicked one, either way.
  SelectRange(*ts, 3);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ts->Items[size_t(i)]->Selected, i >= 3 && i <= 6) << i;
  ClearSelection(*ts);
  EXPECT_EQ(FirstSelected(*ts), -1);
  SelectRange(*ts, 4);
  EXPECT_EQ(FirstSelected(*ts), 4);
}

TEST_F(Rows, MoveSelectedToPutsTheRowsBeforeTheTarget) {
  ListBoard* other = top.board();
  TParams* own = other->own.add(ctx, other->Node, pkTS, 10, QStringLiteral("2_Плата"));
  ListPort* port = top.port();
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  for (int i = 0; i < 10; ++i) ref->Items[size_t(i)] = own->Items[size_t(i)];
  for (int i = 0; i < 10; ++i) own->Items[size_t(i)]->AddRef();
  ref->Count = 10;
  ref->RowFlags[5] = 1;
  for (int r : {2, 5, 6}) ref->Items[size_t(r)]->Selected = true;

  // Rows 2, 5 and 6 dropped on row 8 land at 5, 6 and 7, just before the row that was at 8.
  EXPECT_EQ(MoveSelectedTo(*ref, 8), 9);
  const int order[] = {0, 1, 3, 4, 7, 2, 5, 6, 8, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ref->Items[size_t(i)], own->Items[size_t(order[i])]) << i;
  EXPECT_EQ(ref->RowFlags[6], 1);  // the mark moved with its row
  EXPECT_EQ(ref->RowFlags[5], 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ref->Items[size_t(i)]->Selected, i >= 5 && i <= 7) << i;

  // Below the last row, and moving up.
  EXPECT_EQ(MoveSelectedTo(*ref, 10), 9);
  EXPECT_EQ(ref->Items[7], own->Items[2]);
  EXPECT_EQ(ref->Items[9], own->Items[6]);
  EXPECT_EQ(MoveSelectedTo(*ref, 1), 2);
  EXPECT_EQ(ref->Items[1], own->Items[2]);
  EXPECT_EQ(ref->Items[3], own->Items[6]);
  EXPECT_EQ(ref->Items[4], own->Items[1]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ref->Items[size_t(i)]->RefCount, 2u) << i;
  EXPECT_EQ(ref->Count, 10);
}

TEST_F(Rows, CommittedNamesStayUnique) {
  st.Rebuild();
  struct Step {
    int row;
    const char* typed;
    NameCommit result;
    const char* name;
  };
  const Step steps[] = {
      {0, "Насос", NameCommit::Renamed, "1_Плата.Насос"},
      {1, "Насос", NameCommit::Renamed, "1_Плата.Насос_повтор1"},
      {2, "Насос", NameCommit::Renamed, "1_Плата.Насос_повтор2"},
      {3, "Клапан_повтор7", NameCommit::Renamed, "1_Плата.Клапан"},  // the base is free
      {4, "Насос_повтор1", NameCommit::Renamed, "1_Плата.Насос_повтор3"},
      {3, "Клапан", NameCommit::Unchanged, "1_Плата.Клапан"},
      {5, "", NameCommit::Empty, "1_Плата.Пр6"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(CommitName(*ts, s.row, QString::fromUtf8(s.typed)), s.result) << s.typed;
    EXPECT_EQ(name(s.row), QString::fromUtf8(s.name)) << s.typed;
  }
  // The storage was rebuilt and lists the new names.
  EXPECT_EQ(st.FindByName(pkTS, QStringLiteral("1_Плата.Насос_повтор2")), ts->Items[2]);
  EXPECT_EQ(ts->Items[2]->Group, QStringLiteral("1_Плата"));
  EXPECT_EQ(EditNameText(*ts->Items[2]), QStringLiteral("Насос_повтор2"));
}

TEST_F(Rows, ANameAtTheLengthLimitGetsASuffixThatFits) {
  st.Rebuild();
  const QString group = QStringLiteral("1_Плата.");
  const QString longShort = QString(64, QChar(u'Ж'));
  ASSERT_EQ(CommitName(*ts, 0, longShort), NameCommit::Renamed);
  const QString first = name(0);
  EXPECT_EQ(first.size(), 64);
  EXPECT_EQ(first, (group + longShort).left(64));

  // The same name again: the base gives way to the suffix, and every further one differs.
  ASSERT_EQ(CommitName(*ts, 1, longShort), NameCommit::Renamed);
  EXPECT_EQ(name(1).size(), 64);
  EXPECT_EQ(name(1), first.left(56) + QStringLiteral("_повтор1"));
  ASSERT_EQ(CommitName(*ts, 2, longShort), NameCommit::Renamed);
  EXPECT_EQ(name(2), first.left(56) + QStringLiteral("_повтор2"));
  EXPECT_NE(name(2), name(1));
}

TEST_F(Rows, UniqueNamesEndEvenWhenEveryCandidateIsTaken) {
  // Ten signals already hold the base and its first nine repeats.
  ListBoard* other = top.board();
  TParams* many = other->own.add(ctx, other->Node, pkTS, 10, QStringLiteral("2_Плата"));
  many->Items[0]->Name = QStringLiteral("X");
  for (int i = 1; i < 10; ++i) many->Items[size_t(i)]->Name = QStringLiteral("X_повтор%1").arg(i);
  st.Rebuild();
  EXPECT_EQ(UniqueSignalName(st, pkTS, QStringLiteral("X")), QStringLiteral("X_повтор10"));
  EXPECT_EQ(UniqueSignalName(st, pkTS, QStringLiteral("Y_повтор4")), QStringLiteral("Y"));
}

// --- the older frames (firmware 1.x) ---------------------------------------------

TEST_F(Rows, OlderFramesHaveThreeHeaderSections) {
  for (int mode : {int(lmOwn), int(lmReference)}) {
    const std::vector<ColumnSpec> cols = OldListColumns(mode);
    EXPECT_EQ(ids(cols), (std::vector<ListColumn>{ListColumn::Number, ListColumn::Address, ListColumn::Name}));
    EXPECT_EQ(cols[0].width, 50);
    EXPECT_EQ(cols[1].title, QStringLiteral("Адрес"));
    EXPECT_EQ(cols[1].width, mode == lmReference ? 50 : 0);
    EXPECT_EQ(cols[2].width, 200);
  }
  // Live values of a ТИ in the older frames: the float in up to 15 digits.
  TTI t;
  t.Value = std::bit_cast<uint32_t>(0.1f);
  EXPECT_EQ(ValueText(t, pkTI, 15), QStringLiteral(" 0.100000001490116"));
}

TEST_F(Rows, SettingIconsOfPairRowsAndMeasurements) {
  using I = SettingIcon;
  // Rows 0..7: a single before a pair (1, 2), a free single, a single before
  // a pair (5, 6), the last row.
  const uint8_t positions[] = {0, 1, 2, 0, 0, 1, 2, 0};
  for (int i = 0; i < 8; ++i) ts->Items[size_t(i)]->Position = positions[i];
  const I withPairs[] = {I::CannotPair, I::PairStart, I::PairSecond, I::Plain, I::CannotPair, I::PairStart, I::PairSecond,
                         I::CannotPair};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(SettingIconOf(*ts, i, true), withPairs[i]) << i;
    EXPECT_EQ(SettingIconOf(*ts, i, false), I::None) << i;
  }
  ts->Items[3]->Locked = true;  // a locked row keeps its type
  EXPECT_EQ(SettingIconOf(*ts, 3, true), I::CannotPair);

  TParams* ti = board->own.add(ctx, board->Node, pkTI, 3, QStringLiteral("1_Плата"));
  ti->Items[1]->Gain = 0.5f;
  ti->Items[2]->Gain = -2;
  EXPECT_EQ(SettingIconOf(*ti, 0, false), I::Plain);
  EXPECT_EQ(SettingIconOf(*ti, 1, false), I::Scaled);
  EXPECT_EQ(SettingIconOf(*ti, 2, true), I::Plain);
  EXPECT_TRUE(HasSettingCell(*ti));

  // No setting cell in other kinds or in reference lists.
  TParams* tu = board->own.add(ctx, board->Node, pkTU, 2, QStringLiteral("1_Плата"));
  EXPECT_FALSE(HasSettingCell(*tu));
  EXPECT_EQ(SettingIconOf(*tu, 0, true), I::None);
  ts->ListMode = lmReference;
  EXPECT_FALSE(HasSettingCell(*ts));
  EXPECT_EQ(SettingIconOf(*ts, 1, true), I::None);
  ts->ListMode = lmOwn;
}

TEST_F(Rows, WholeNamesOfTheOlderFramesStayUnique) {
  st.Rebuild();
  const QString longName = QString(70, QChar(u'Ж'));
  struct Step {
    int row;
    QString typed;
    NameCommit result;
    QString name;
  };
  const Step steps[] = {
      {0, "Насос", NameCommit::Renamed, "Насос"},  // the whole name: no group in front
      {1, "Насос", NameCommit::Renamed, "Насос_повтор1"},
      {2, "Клапан_повтор7", NameCommit::Renamed, "Клапан"},  // the base is free
      {3, "Клапан_повтор7", NameCommit::Renamed, "Клапан_повтор1"},
      {2, "Клапан", NameCommit::Unchanged, "Клапан"},
      {4, "", NameCommit::Renamed, ""},  // an empty name is taken like any other
      {5, longName, NameCommit::Renamed, longName.left(64)},
      {6, longName, NameCommit::Renamed, longName.left(56) + "_повтор1"},  // the suffix fits in 64
      {7, "2_Порт.Узел.Х", NameCommit::Renamed, "2_Порт.Узел.Х"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(CommitWholeName(*ts, s.row, s.typed), s.result) << s.typed.toStdString();
    EXPECT_EQ(name(s.row), s.name) << s.typed.toStdString();
  }
  EXPECT_EQ(ts->Items[0]->Group, QString());
  EXPECT_EQ(ts->Items[7]->Group, QStringLiteral("2_Порт.Узел"));
  // The storage was rebuilt and lists the new names.
  EXPECT_EQ(st.FindByName(pkTS, QStringLiteral("Клапан_повтор1")), ts->Items[3]);
}

TEST_F(Rows, OlderFramesMoveOnlyLostReferenceRowsOntoTheStorageSignalOfTheirName) {
  ListPort* port = top.port();
  TParams* ref = port->addRef(pkTS);
  st.Rebuild();
  // Row 0 refers to a storage signal; row 1 to a signal the storage no longer
  // lists, named like storage signal 3; row 2 to a lost one of no known name.
  ref->Items[0] = st.AcquireByIndex(pkTS, 1);
  ref->Items[1] = NewParamOfKind(pkTS);
  ref->Items[1]->Name = name(3);
  ref->Items[2] = NewParamOfKind(pkTS);
  ref->Items[2]->Name = QStringLiteral("нет такого");
  ref->Count = 3;
  RelinkRowsToStorage(*ref);
  EXPECT_EQ(ref->Items[0], ts->Items[1]);
  EXPECT_EQ(ref->Items[1], ts->Items[3]);
  EXPECT_EQ(ts->Items[3]->RefCount, 2u);
  EXPECT_EQ(ref->Items[2]->Name, QStringLiteral("нет такого"));
  EXPECT_EQ((std::vector<int16_t>{ref->StorageIndex[0], ref->StorageIndex[1], ref->StorageIndex[2]}),
            (std::vector<int16_t>{1, 3, -1}));

  // An own list whose signals the storage does not list yet keeps them, even
  // where a storage signal has the same name.
  ListBoard* later = top.board();
  TParams* own = later->own.add(ctx, later->Node, pkTS, 2, QStringLiteral("1_Плата"));
  TParam* mine = own->Items[0];
  ASSERT_EQ(mine->Name, name(0));
  RelinkRowsToStorage(*own);
  EXPECT_EQ(own->Items[0], mine);
  EXPECT_EQ(mine->RefCount, 1u);
  EXPECT_EQ(own->StorageIndex[0], -1);
  st.Rebuild();
  RelinkRowsToStorage(*own);
  EXPECT_EQ(own->StorageIndex[1], 9);
}
