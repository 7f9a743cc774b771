#pragma once
// What the items share that hand storage signals to an IEC 870-5-101/104
// master (the workstation, the control-point port, the IEC-104 serial port):
// six reference lists, one per signal kind, created as child nodes in the
// order ТС, ТУ, ТИ, ТИИ, ТР, МТС and owned by the item; their record groups
// behind the item's fields (МТС only with entries); binding after loading,
// re-linking after every storage rebuild, and the address column from a base
// per kind.

#include "model/item.h"

#include <QString>

#include <cstdint>
#include <vector>

class TConfig;
class TFrame1;
class TParams;
struct IecBaseAddresses;

class TIecPort : public TPort {
public:
  TIecPort(TFrame1& frame, TreeNode* node);

  QString Place;  // where the item or its control point is installed (field 77)

  TParams* ListTS = nullptr;
  TParams* ListMTS = nullptr;
  TParams* ListTU = nullptr;
  TParams* ListTI = nullptr;
  TParams* ListTII = nullptr;
  TParams* ListTR = nullptr;

  // The base address of a kind's entries (pkTS ... pkMTS).
  virtual uint16_t BaseOf(int kind) const = 0;
  // The address column of the list being shown: its kind's base plus the row.
  QString GetParamAddress(int index) override;
  // Reference lists follow the storage after each rebuild.
  void RebindParams() override;
  // After loading: lists read as storage positions are bound.
  void ResolveParams() override;

  TParams* ListOfKind(int kind) const;
  // In the exports' order: ТС, МТС, ТУ, ТИ, ТИИ, ТР.
  ParamLists Lists() const;
  // In node and record order: ТС, ТУ, ТИ, ТИИ, ТР, МТС.
  virtual std::vector<TParams*> SignalLists() const;
  // The signal-list INI file of the six lists, keyed from `bases`; a failure
  // reaches the user.
  bool WriteListIni(const QString& fileName, const IecBaseAddresses& bases);

  TFrame1& treeFrame() const { return frame_; }

protected:
  static constexpr uint16_t BoardTag = 30;

  // The six lists as child nodes of the item; without a node there are none.
  void CreateLists();
  // A port on a COM board: the lowest port number of the model, tree image
  // 0 (activeImage while linked), the delete menu, the port caption.
  void SetUpBoardPort(const QString& frameClass, const QString& name, int activeImage, uint16_t interfaces);
  // Field 30: the linked board's number, only while linked.
  void SaveBoard(TConfig& c) const;
  // Field 30: the board of that number, when it exists and takes the link.
  void LoadBoard(TConfig& c);
  // The list groups behind the item's fields.
  void SaveLists();
  // The list groups nested in the item's group (the cursor behind its
  // fields, cfg.GroupStart on its header); any other group ends them.
  void LoadLists();

private:
  TFrame1& frame_;
};
