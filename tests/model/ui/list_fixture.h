#pragma once
// A model with a board of own lists, a port with reference lists, the signal
// editors and list frames opened the way the tree opens them.

#include "model/context.h"
#include "model/list_items.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tigroups.h"
#include "model/ui/list_frames.h"
#include "model/ui/signal_editors.h"
#include "model/ui/signal_editors_old.h"
#include "support/recording_boxes.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A port whose reference rows have an address of their own.
class AddressedPort : public ListPort {
public:
  using ListPort::ListPort;
  QString GetParamAddress(int index) override { return QStringLiteral("A%1").arg(index); }
};

class ListUi : public ::testing::Test {
protected:
  ListUi() {
    TiGroup g;
    g.Name = QStringLiteral("Насосы");
    groups.Append(g);
    g.Name = QStringLiteral("Котлы");
    groups.Append(g);
    ctx.TiGroups = &groups;
    ctx.CurrentBoard = top.proc;
  }
  ~ListUi() override {
    frame.reset();
    ctx.CurrentFrame = nullptr;
  }

  RecordingBoxes driver;
  ModelContext ctx{&driver};
  TiGroupTable groups;
  TreeTop top{ctx};
  ListBoard* board = top.board();
  TParams* ts = board->own.add(ctx, board->Node, pkTS, 8, QStringLiteral("1_Плата"));
  TParams* ti = board->own.add(ctx, board->Node, pkTI, 3, QStringLiteral("1_Плата"));
  TParams* tu = board->own.add(ctx, board->Node, pkTU, 2, QStringLiteral("1_Плата"));
  AddressedPort* port = new AddressedPort(ctx, ctx.tree.addChild(top.procNode));
  TParams* ref = port->addRef(pkTS);
  TEditorTI editorTI{ctx, nullptr};
  TEditorTU editorTU{ctx};
  TEditorTS editorTS{ctx};
  TEditorTIold editorTIold{ctx, nullptr};
  std::vector<TreeNode*> selectedNodes;
  bool controllerBusy = false;
  ListFrameServices services{ctx,
                             nullptr,
                             [this](TreeNode* n) { selectedNodes.push_back(n); },
                             &controllerBusy,
                             [this] { return &editorTI; },
                             [this] { return &editorTU; },
                             [this] { return &editorTS; },
                             [this] { return &editorTIold; }};
  std::unique_ptr<TFrameParams> frame;

  // Opens the list's frame as the current frame, as a selection does.
  TFrameParams* open(TParams* list) {
    frame.reset();
    ctx.CurrentFrame = nullptr;
    ctx.CurrentItem = list;
    frame = std::make_unique<TFrameParams>(nullptr, list->FrameClass, *list, services);
    frame->resize(640, 400);
    frame->show();
    ctx.CurrentFrame = frame.get();
    ctx.Storage->Rebuild();
    return frame.get();
  }
  // Fills the reference list with the first n storage ТС.
  void fillRef(int n) {
    ctx.Storage->Rebuild();
    for (int i = 0; i < n; ++i) ref->Items[size_t(i)] = ctx.Storage->AcquireByIndex(pkTS, i);
    ref->Count = n;
  }
  QPoint cell(TFrameParams* f, int row, ListColumn column) const {
    const auto [l, r] = f->columnSpan(column);
    return QPoint((l + r) / 2, (row - f->ListBox->topRow()) * TParamListBox::RowHeight + 8);
  }
  void click(TFrameParams* f, int row, ListColumn column, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(f->ListBox->viewport(), Qt::LeftButton, mods, cell(f, row, column));
  }
};
