#pragma once
// What the configuration model shares: the tree, the boxes, the record cursor
// over the image buffer, and the selection. One object per open configuration,
// owned by the application (tests make their own); nothing here is global.

#include "model/boxes.h"
#include "model/config.h"
#include "model/ident.h"
#include "model/image_buffer.h"
#include "model/tree.h"

#include <memory>

class TItem;
class TStorage;
class TiGroupTable;
class TBlock;
class IEditorFrame;

struct ModelContext {
  explicit ModelContext(IBoxDriver* boxDriver = nullptr, const QString& appTitle = QStringLiteral("Velto"));
  ~ModelContext();
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;

  Boxes boxes;
  ImageBuffer image;
  TConfig config;
  ConfigTree tree;

  // The selected item, its open editor frame, and the processor board under
  // which new ports are added.
  TItem* CurrentItem = nullptr;
  IEditorFrame* CurrentFrame = nullptr;
  TBlock* CurrentBoard = nullptr;

  // Identity of the controller the configuration is edited for: set from the
  // model table on New and Open, from the controller on identification.
  ControllerIdent Ident;

  // Set by the controller model: the range of port numbers the address
  // picker offers, and whether two-position ТС may be configured.
  uint8_t PortNumberMin = 2;
  uint8_t PortNumberMax = 8;
  bool TwoPosTSAllowed = true;

  // The parameter storage, created with the context.
  std::unique_ptr<TStorage> Storage;
  // The processor board's ТИ group table; the processor item registers it.
  TiGroupTable* TiGroups = nullptr;

  // The last image built: its size, and whether the build was stopped.
  int ConfigImageSize = 0;
  bool SaveAborted = false;

  // Set by a frame's read-back that the user broke off at an invalid value
  // (the item and the frame stay as they were); whoever asked for the
  // read-back stops its operation and clears it.
  bool ReadBackCancelled = false;
};
