/*
 * Runs the configuration tree through BuildImage and ParseImage in memory and checks what comes
 * back: settings, names, port links and list lengths. All tests share the tree and the image held
 * in ctx, so a load always follows a build that left its bytes and size there. Other tests reset
 * the tree, feed hand-written records straight to the processor's LoadConfig, or spoil bytes of a
 * built image before parsing it. A counting host stands in for the editor window where the number
 * of frames and storage rebuilds matters.
 */
#include "model/frame.h"
#include "model/image.h"
#include "model/params.h"
#include "model/storage.h"
#include "shell/configuration_root.h"
#include "shell/dido.h"
#include "shell/proc.h"
#include "shell/rs232.h"
#include "shell_fixture.h"

namespace {

// The accessors below look their item up in the tree on each call, so a test can call them again
// after a load instead of keeping a pointer across it. configRoot is built on the base fixture's
// frame, which C++ has finished constructing by then.
class Configuration : public ShellTest {
protected:
  ShellConfigurationRoot configRoot{frame};
  TProc& processor() { return *static_cast<TProc*>(proc()->data()); }
  TDI* di() { return dynamic_cast<TDI*>(root()->child(1)->data()); }
  // Finds the i-th RS232 board, counting from 0 and passing over boards of other classes. The
  // counter moves only when the cast succeeds, because && stops early: com(1) skips one RS232
  // board and returns the next. With too few boards the result is nullptr.
  TRS232* com(int i) {
    int seen = 0;
    for (int k = 1; k < root()->count(); ++k)
      if (auto* b = dynamic_cast<TRS232*>(root()->child(k)->data()); b && seen++ == i) return b;
    return nullptr;
  }
  // The build must come first: it fills the image and sets ConfigImageSize, which the parse takes
  // as its length. A failed build returns at once, so stale bytes are not parsed.
  bool saveAndLoad() {
    if (!BuildImage(ctx, configRoot, QStringLiteral("test.cfg"))) return false;
    return ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("test.cfg"));
  }
};

}  // namespace

TEST_F(Configuration, DiscreteListsFollowTheModel) {
  ASSERT_NE(di(), nullptr);
  EXPECT_EQ(di()->List->Count, 12);
  // Rows count from 0 but default names from 1, so the last of 12 rows is Row(11) and its name
  // ends in 12.
  EXPECT_EQ(di()->List->Row(11)->DefName, QStringLiteral("Узел сигнализации.ТС12"));
  auto* dout = dynamic_cast<TDO*>(root()->child(2)->data());
  ASSERT_NE(dout, nullptr);
  EXPECT_EQ(dout->List->Count, 6);
  di()->List->Row(0)->Name = QStringLiteral("Узел сигнализации.Авария");
  // The change of type shortens the list from 12 to 8 in place: rows that remain keep their edited
  // names, and the storage collections must shrink with the lists.
  setType(25);
  EXPECT_EQ(di()->List->Count, 8);
  EXPECT_EQ(di()->List->Row(0)->Name, QStringLiteral("Узел сигнализации.Авария"));
  EXPECT_EQ(ctx.Storage->Collection(pkTS)->Count, 8);
  EXPECT_EQ(ctx.Storage->Collection(pkTU)->Count, 0);
}

TEST_F(Configuration, Type21RoundTripKeepsSettingsLinksAndNames) {
  setType(21);
  processor().Place = QStringLiteral("ПС Заречная");
  processor().TiGroups.Append({1.5f, 2, 100, -5, QStringLiteral("Токи")});
  com(1)->Baud = 19200;
  di()->Setting = 400;
  di()->List->Row(2)->Name = QStringLiteral("Узел сигнализации.Дверь");
  StubPort* a = addPort(102, 3);
  StubPort* b = addPort(112, 4);
  // The links are crossed on purpose: the first port goes to the second RS232 board and the second
  // port to the first. A load that merely paired ports and boards in order would fail the checks
  // below.
  ASSERT_TRUE(a->AttachFromCombo(1, com(1)));
  ASSERT_TRUE(b->AttachFromCombo(1, com(0)));
  processor().Place = QStringLiteral("ПС Заречная");
  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();

  EXPECT_EQ(controller().ControllerType, 21);
  EXPECT_EQ(processor().Place, QStringLiteral("ПС Заречная"));
  ASSERT_EQ(processor().TiGroups.Count(), 1);
  EXPECT_EQ(processor().TiGroups.At(0).Name, QStringLiteral("Токи"));
  EXPECT_EQ(com(1)->Baud, 19200u);
  EXPECT_EQ(di()->Setting, 400);
  EXPECT_EQ(di()->List->Row(2)->Name, QStringLiteral("Узел сигнализации.Дверь"));
  // The two ports that are there without any addPort come first, so the added ones are children 2
  // and 3.
  ASSERT_EQ(procChildren(), (QStringList{"255_Порт P100", "2_Порт P123", "3_Порт P102", "4_Порт P112"}));
  auto* a2 = dynamic_cast<TPort*>(proc()->child(2)->data());
  auto* b2 = dynamic_cast<TPort*>(proc()->child(3)->data());
  EXPECT_EQ(a2->LinkedBlock, com(1));
  EXPECT_EQ(b2->LinkedBlock, com(0));
  // The link is held at both ends, and the load has to restore the board's pointer to its port as
  // well.
  EXPECT_EQ(com(1)->LinkedPort, a2);
}

TEST_F(Configuration, ComGroupsLoadIntoTheComBoardsInOrder) {
  // Three different rates make a swap between boards visible; equal ones would hide it.
  com(0)->Baud = 1200;
  com(1)->Baud = 2400;
  com(2)->Baud = 4800;
  ASSERT_TRUE(saveAndLoad());
  EXPECT_EQ(com(0)->Baud, 1200u);
  EXPECT_EQ(com(1)->Baud, 2400u);
  EXPECT_EQ(com(2)->Baud, 4800u);
}

TEST_F(Configuration, RebuildingTheImageGivesTheSameRecords) {
  addPort(102, 3)->AttachFromCombo(1, com(2));
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("a.cfg")));
  const int size = ctx.ConfigImageSize;
  // The compared part starts at 0x80 and leaves out the two checksum bytes at the end, so an image
  // of 0x200 bytes gives 0x17E. QByteArray copies the bytes here, which matters because the second
  // build writes into the same ctx.image.
  const QByteArray first(reinterpret_cast<const char*>(ctx.image.data()) + 0x80, size - 0x80 - 2);
  ASSERT_TRUE(ParseImage(ctx, configRoot, size, QStringLiteral("a.cfg")));
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("a.cfg")));
  EXPECT_EQ(ctx.ConfigImageSize, size);
  const QByteArray second(reinterpret_cast<const char*>(ctx.image.data()) + 0x80, size - 0x80 - 2);
  EXPECT_EQ(first, second);
}

TEST_F(Configuration, ResetTreeKeepsBoardsDropsPortsAndResetsDefaults) {
  processor().ControllerAddress = 7;
  processor().Place = QStringLiteral("Щит");
  com(0)->Baud = 1200;
  addPort(102, 3);
  frame.ResetTree();
  EXPECT_EQ(procChildren(), (QStringList{"255_Порт P100", "2_Порт P123"}));
  EXPECT_EQ(rootChildren().size(), 6);
  EXPECT_EQ(processor().ControllerAddress, 1);
  EXPECT_EQ(processor().Place, QStringLiteral("Щит"));  // place and groups survive New
  EXPECT_EQ(com(0)->Baud, 9600u);
  EXPECT_EQ(frame.SelectedNode, root());
}

namespace {

// Frames that only count, and a count of storage rebuilds: the ТС
// collection's own frame is shown filled once at the end of each.
class CountingHost : public IFrameHost {
public:
  struct Frame : IEditorFrame {
    explicit Frame(QString c) : cls(std::move(c)) {}
    QString cls;
    QString frameClass() const override { return cls; }
    void readInto(TItem&) override {}
    void showFrom(TItem&) override {}
    int helpContext() const override { return 0; }
  };
  struct StorageFrame : Frame {
    // Counts a show only when the collection has rows, so a show of the emptied collection in the
    // middle of a rebuild is not taken for a rebuild. The unchecked cast requires that this frame
    // is attached only to a TParams item.
    StorageFrame() : Frame(QStringLiteral("TFrameTS")) {}
    void showFrom(TItem& item) override {
      if (static_cast<TParams&>(item).Count > 0) ++rebuilds;
    }
    int rebuilds = 0;
  };
  // Logs the class of each frame asked for. The new frame has no owner on this side: it must come
  // back through destroyFrame to be deleted.
  IEditorFrame* createFrame(const QString& frameClass, TItem&) override {
    made << frameClass;
    return new Frame(frameClass);
  }
  void destroyFrame(IEditorFrame* f) override { delete f; }
  void gateComponent(IEditorFrame*, const QString&, bool, bool) override {}
  void setComboIndex(IEditorFrame*, const QString&, int) override {}
  void setPopupMenu(PopupMenuId) override {}
  void setStoragePanelWide(bool) override {}
  void setWaitCursor(bool) override {}
  QStringList made;
  // A plain member, not made by createFrame, so it must never be passed to destroyFrame.
  StorageFrame storage;
};

}  // namespace

// New and Open reset the tree in one pass: no node is selected or shown on
// the way, the storage is built once for New (twice for Open: the load binds
// its references to the first), and the one frame made is the root's, which
// ends selected, as before.
TEST_F(Configuration, NewAndOpenResetTheTreeInOnePassAndMakeOneFrame) {
  CountingHost host;
  frame.setHost(&host);
  ctx.Storage->Collection(pkTS)->ListFrame = &host.storage;
  const QStringList boards = rootChildren();
  // The numbers come from the tags: 102 gives 3, 112 gives 13 and 115 gives 16, so no two ports
  // share one.
  for (int tag : {102, 112, 115}) addPort(tag, uint8_t(tag - 99));
  com(0)->Baud = 1200;
  frame.SelectNode(proc()->lastChild());
  ASSERT_NE(ctx.CurrentFrame, nullptr);
  const QStringList ports = procChildren();

  // Open: the ports come back, with the root selected.
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("a.cfg")));
  // A port is selected so that the load has a frame to replace. Selecting makes frames itself,
  // which is why both counters are cleared only afterwards.
  frame.SelectNode(proc()->child(2));
  host.made.clear();
  host.storage.rebuilds = 0;
  ASSERT_TRUE(ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("a.cfg")));
  EXPECT_EQ(host.made, QStringList{"TControllerFrame"});
  EXPECT_EQ(host.storage.rebuilds, 2);
  EXPECT_EQ(rootChildren(), boards);
  EXPECT_EQ(procChildren(), ports);
  EXPECT_EQ(com(0)->Baud, 1200u);
  EXPECT_EQ(frame.SelectedNode, root());
  EXPECT_EQ(ctx.CurrentItem, &controller());
  ASSERT_NE(ctx.CurrentFrame, nullptr);
  EXPECT_EQ(ctx.CurrentFrame->frameClass(), QStringLiteral("TControllerFrame"));
  EXPECT_EQ(frame.selectionModel()->currentIndex(), ctx.tree.indexOf(root()));

  // New: the ports go, the boards stay with their defaults.
  frame.SelectNode(proc()->lastChild());
  host.made.clear();
  host.storage.rebuilds = 0;
  frame.ResetTree();
  EXPECT_EQ(host.made, QStringList{"TControllerFrame"});
  EXPECT_EQ(host.storage.rebuilds, 1);
  EXPECT_EQ(rootChildren(), boards);
  EXPECT_EQ(procChildren(), (QStringList{"255_Порт P100", "2_Порт P123"}));
  EXPECT_EQ(com(0)->Baud, 9600u);
  EXPECT_EQ(frame.SelectedNode, root());
  EXPECT_EQ(ctx.CurrentItem, &controller());
  EXPECT_EQ(frame.selectionModel()->currentIndex(), ctx.tree.indexOf(root()));
  // host is a local and dies before the fixture's model, so every pointer to it or its frames has
  // to be taken out here. The current frame is destroyed while the host still exists, then its
  // pointer is cleared.
  ctx.Storage->Collection(pkTS)->ListFrame = nullptr;
  // The host goes before the tree: the frame goes with it.
  host.destroyFrame(ctx.CurrentFrame);
  ctx.CurrentFrame = nullptr;
  frame.setHost(nullptr);
}

TEST_F(Configuration, ProcessorGroupWithoutOptionalFieldsGetsDefaults) {
  // Both values are set away from the expected defaults, so a reader that simply left absent
  // fields alone would fail.
  processor().PasswordFlags = {1, 1, 1, 1};
  processor().TiGroups.Append({0, 0, 0, 0, QStringLiteral("G")});
  // A processor group holding only its version, then nothing else.
  ctx.config.StartWrite(0, 1000);
  const int start = ctx.config.BeginItem(0, 1);
  ctx.config.EndGroup(start);
  // Reading ends exactly where writing stopped, so nothing behind the group can supply the fields.
  ctx.config.StartRead(0, ctx.config.Pos);
  processor().LoadConfig();
  EXPECT_EQ(processor().PasswordFlags, (std::array<uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_EQ(processor().TiGroups.Count(), 0);
}

TEST_F(Configuration, StoredGroupCountAbove100ReadsAtMost100) {
  for (int i = 0; i < 100; ++i) processor().TiGroups.Append({0, 0, 0, 0, QStringLiteral("G%1").arg(i)});
  ctx.config.StartWrite(0, 100000);
  const int start = ctx.config.BeginItem(0, 1);
  // The count claims 200 groups, and the real bytes are followed by as many bytes of 0x41 filler.
  // Finding G99 in the last row shows that reading stopped before the filler.
  ctx.config.Write<uint8_t>(20, 200);
  std::vector<uint8_t> raw = processor().TiGroups.ToBytes();
  raw.resize(raw.size() * 2, 0x41);
  ctx.config.WriteField(46, uint32_t(raw.size()), raw.data());
  ctx.config.EndGroup(start);
  ctx.config.StartRead(0, ctx.config.Pos);
  processor().LoadConfig();
  EXPECT_EQ(processor().TiGroups.Count(), 100);
  EXPECT_EQ(processor().TiGroups.At(99).Name, QStringLiteral("G99"));
}

TEST_F(Configuration, OutputBlockingLinksSurviveAReload) {
  auto* dout = dynamic_cast<TDO*>(root()->child(2)->data());
  ASSERT_NE(dout, nullptr);
  TParam* blocker = di()->List->Row(4);
  // BlockOn holds a counted reference, so the count is raised before the pointer is stored.
  blocker->AddRef();
  dout->List->Row(1)->BlockOn = blocker;
  frame.RebuildStorage();
  ASSERT_TRUE(saveAndLoad());
  dout = dynamic_cast<TDO*>(root()->child(2)->data());
  ASSERT_NE(dout->List->Row(1)->BlockOn, nullptr);
  // Compares pointers, not names: after the load the output must refer to the very row that the
  // input list now holds.
  EXPECT_EQ(dout->List->Row(1)->BlockOn, di()->List->Row(4));
  EXPECT_FALSE(dout->List->NeedsBinding);
}

// A spoiled marker in the DI list's count field: the list cannot be read
// (its names and flags fall back to defaults), so the load says so once and
// counts as incomplete; a clean load of the same configuration does not.
TEST_F(Configuration, DamageInsideAListIsReportedOnceAndMarksTheLoadIncomplete) {
  di()->List->Row(3)->Name = QStringLiteral("Узел сигнализации.Дверь шкафа");
  di()->List->Row(3)->Inversion = 4;
  ASSERT_TRUE(saveAndLoad());
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_FALSE(ctx.config.Skipped());
  EXPECT_EQ(di()->List->Row(3)->Name, QStringLiteral("Узел сигнализации.Дверь шкафа"));

  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  const int size = ctx.ConfigImageSize;
  uint8_t* b = ctx.image.data();
  // Scans byte by byte for F1 FF and the tag, low byte first: tag 211 is F1 FF D3 00. The inner
  // call finds group 121, and the outer one goes on from there to the first 211 after it.
  auto groupAt = [&](int from, uint16_t tag) {
    for (int i = from; i + 4 <= size; ++i)
      if (b[i] == 0xF1 && b[i + 1] == 0xFF && b[i + 2] == (tag & 0xFF) && b[i + 3] == tag >> 8) return i;
    return -1;
  };
  const int list = groupAt(groupAt(0x90, 121), 211);
  ASSERT_GT(list, 0);
  // 8 bytes of group header and 9 of version field (8 of header, 1 of value) lead to the next
  // field, whose tag is 2 bytes in.
  ASSERT_EQ(b[list + 8 + 9 + 2], 13);  // behind the version field: the count field
  b[list + 8 + 9] = 0xF3;
  // The sum has to match the changed byte again, so that the load gets as far as the list.
  CalcCheckSum(b, size, 1);

  ASSERT_TRUE(ParseImage(ctx, configRoot, size, QStringLiteral("test.cfg")));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Записи конфигурации повреждены: часть настроек не загружена.")});
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(di()->List->Count, 12);
}
