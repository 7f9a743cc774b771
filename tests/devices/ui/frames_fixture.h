#pragma once
// A device fixture with the tree's frame widget shown beside the tree: the
// device frames are registered and open() selects an item and returns its
// frame.

#include "devices/ui/device_frames.h"
#include "shell/ui/treeframe_widget.h"

template <typename Base>
class FramesOn : public Base {
protected:
  explicit FramesOn(QSize size = QSize(1100, 760)) {
    RegisterDeviceFrames(frames);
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
