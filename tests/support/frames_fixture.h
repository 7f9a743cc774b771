#pragma once
// A tree fixture with the tree's frame widget shown beside the tree: the
// derived fixture registers the frames it needs in `frames`, and open()
// selects an item and returns its frame.

#include "model/ui/editor_frame.h"
#include "shell/ui/treeframe_widget.h"

#include <QSize>

template <typename Base>
class FramesOn : public Base {
protected:
  explicit FramesOn(QSize size = QSize(1100, 760)) {
    widget.resize(size);
    widget.show();
  }
  template <typename F>
  F* open(TItem* item) {
    this->frame.SelectNode(item->Node);
    return dynamic_cast<F*>(widget.currentFrameWidget());
  }

  FrameRegistry frames;
  TFrame1Widget widget{this->frame, frames};
};
