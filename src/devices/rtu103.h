#pragma once
// A protection device polled by IEC 60870-5-103 (TRTU103): its bus address
// is Number and its device type Name. Three address tables say what the
// controller reads and sends: ТС and ТИ rows by function type and
// information number (ТИ also by the word of the information object), ТУ
// rows of general commands. The device generates its ТС, ТУ and ТИ lists
// from them, named from its type's catalogues in the IEC-103 library.

#include "devices/polling_port.h"

#include <QStringList>
#include <array>
#include <vector>

class DeviceLibrary;

// The three tables of a device or of a library type, rows in use only.
struct Iec103Tables {
  // The record carries each count in one byte.
  static constexpr int MaxRows = 255;
  using Row2 = std::array<uint8_t, 2>;  // function type, information number
  using Row3 = std::array<uint8_t, 3>;  // the same and the word number (1 to 32)
  std::vector<Row2> TS;
  std::vector<Row3> TI;
  std::vector<Row2> TU;
  bool operator==(const Iec103Tables&) const = default;
};

// Generated names of table rows: "Func%d_Inf%d" ("_N%d" for ТИ), and their catalogue keys.
QString Iec103GeneratedName(const uint8_t* row, int words);
QString Iec103CatalogueKey(const uint8_t* row, int words);

class TRTU103 : public TPollingDevice {
public:
  static constexpr uint16_t GroupTag = 208;

  TRTU103(ModelContext& ctx, TreeNode* node, DeviceLibrary* library = nullptr);

  Iec103Tables Tables;
  uint8_t Attempts = 5;
  // The type chosen in the type box is still to be applied (new device
  // until its frame is first read back).
  bool ApplyPending = true;

  TParams* TSList = nullptr;
  TParams* TUList = nullptr;
  TParams* TIList = nullptr;

  // The IEC-103 library of the run; none in a bare device.
  DeviceLibrary* Library() const { return library_; }

  // The frame reads back into the device, then it rebuilds; an invalid cell
  // the user cancelled at leaves the device as it was and sets
  // ctx().ReadBackCancelled for the caller.
  void ReadFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  // Lists from the tables, then the port's link-status list follows.
  void Rebuild() override;
  // The type's tables from the library replace the device's, when the type
  // is a library type whose tables read; otherwise nothing changes.
  void ApplyDeviceType() override;

  // ТС, ТУ, ТИ: the record's order.
  DeviceLists SignalLists() const override { return {TSList, TUList, TIList}; }

  // The names the lists get: place prefix and the catalogue text or the generated name.
  QStringList TSNames() const;
  QStringList TUNames() const;
  QStringList TINames() const;
  // "<port prefix>.<address>_<type>": the prefix of every default signal name.
  QString ListPrefix() const;

private:
  QStringList names(const QString& section, const uint8_t* rows, int count, int words) const;

  DeviceLibrary* library_;
};
