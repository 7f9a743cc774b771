#pragma once
// Modbus devices polled by the controller: TRTU on a Modbus RTU port, TRTUTCP
// (an IPv4 address and a unit id more) on a Modbus TCP port. A device holds
// what the controller reads and writes: eight register rows per signal kind
// (ТС read from coils, inputs or register bits; ТИ from registers in one of
// eight number formats; ТР and ТУ written), a clock register, a ТУ password
// register and two device logs with the event codes to report. From these
// it generates its ТС, МТС, ТУ, ТИ and ТР lists, named from the catalogue of
// its type in the Modbus device library or from the register addresses.
//
// Both classes write record group 202, which the workstation writes too: the
// port that loads the group decides the class.

#include "devices/polling_port.h"

#include <QStringList>
#include <array>
#include <cstdint>

class DeviceLibrary;
class IniFile;

struct ModbusRow {
  uint8_t Function = 0;
  uint16_t Address = 0;
  uint8_t Count = 0;  // 0: an empty row
  bool operator==(const ModbusRow&) const = default;
};

struct ModbusTIRow {
  uint8_t Type = 0;  // number format, see TRTU::RegistersPerValue
  uint8_t Function = 0;
  uint16_t Address = 0;
  uint8_t Count = 0;  // registers
  bool operator==(const ModbusTIRow&) const = default;
};

struct ModbusLog {
  static constexpr int MaxEvents = 512;
  uint16_t StartAddress = 0;
  uint16_t SelectAddress = 0;  // record-select register
  uint16_t Interval = 0;       // words between records
  uint16_t RecordCount = 0;
  QString RecordString;        // record layout, read by the controller
  uint16_t EventCount = 0;     // significant entries of Codes
  std::array<uint16_t, MaxEvents> Codes{};
  bool operator==(const ModbusLog&) const = default;
};

class TRTU : public TPollingDevice {
public:
  static constexpr uint16_t GroupTag = 202;
  static constexpr int Rows = 8;
  // The register tables, numbered as the frame's picker buttons are.
  enum Table { tTS = 1, tTU = 2, tTI = 3, tTR = 4 };
  // Default function of a table row.
  static uint8_t DefaultFunction(int table);
  // Registers one value of a ТИ type takes: 2 for the four-byte types (1, 2,
  // 3, 4, 6, 7), 1 for any other.
  static int RegistersPerValue(uint8_t type);

  TRTU(ModelContext& ctx, TreeNode* node);

  uint8_t Attempts = 5;
  std::array<ModbusRow, Rows> TS{}, TU{}, TR{};
  std::array<ModbusTIRow, Rows> TI{};
  uint16_t TimeAddress = 0;
  QString TimeString;           // the clock's parameter string
  uint16_t TUAutoOff = 0;       // ms
  QString TUPassword;           // empty, or 4 characters
  uint16_t TUPasswordAddress = 0;
  uint32_t IPAddress = 0;       // first octet in the most significant byte
  uint8_t UnitId = 1;
  bool UseMTS = true;           // each log as one МТС instead of one ТС per event
  ModbusLog SystemLog, AlarmLog;
  // The next rebuild drops every generated list and builds it afresh.
  bool RebuildAll = true;

  TParams* ListTS = nullptr;
  TParams* ListMTS = nullptr;
  TParams* ListTU = nullptr;
  TParams* ListTI = nullptr;
  TParams* ListTR = nullptr;

  std::array<ModbusRow, Rows>& RowsOf(int table);
  const std::array<ModbusRow, Rows>& RowsOf(int table) const;

  void SaveConfig() override;
  void LoadConfig() override;
  // Lists from the tables and logs, named from the type's catalogue, with the
  // prefix "<port>.<address>_<place or type>"; then the port's link list follows.
  void Rebuild() override;
  // The type's library description into the device (nothing for a type the
  // library does not have): tables, time settings, the logs' addresses and
  // strings; the logs lose their chosen events.
  void ApplyDeviceType() override;

  // ТС, ТУ, ТИ, ТР, МТС: the record's order.
  DeviceLists SignalLists() const override;
  bool Duplicable() const override { return true; }
  // Through the device template: the source is stored in it (replacing what
  // the engineer stored) and the copy takes it.
  void CopySettingsFrom(const TPollingDevice& source) override;

  // The names the tables and logs give, before MakeNamesUnique: ТС, МТС, ТУ,
  // ТИ, ТР. `catalogue` is the type's library file, or nullptr.
  struct Names {
    QStringList TS, MTS, TU, TI, TR;
  };
  Names GenerateNames(const IniFile* catalogue) const;
  // The catalogue key of register or bit `value` ("%4.4X", ТС five digits above 0xFFFF).
  static QString RegisterKey(int value, bool fiveDigits);
  // Catalogue keys of one row, in signal order: ТС bit or coil numbers, the
  // registers of ТУ and ТР, the first register of each ТИ value.
  static QStringList RowKeys(int table, uint8_t function, uint16_t address, uint8_t count, uint8_t tiType = 0);
  // The list prefix: "%s.%d_%s" of the port prefix, the address and the place (or the type).
  QString ListPrefix() const;

  // The Modbus library of the device's port; nullptr outside a port.
  DeviceLibrary* Library() const;
  // Writes the device's description into the library as its type
  // (TRTU.SaveToLibrary); false with the reason when it cannot be written.
  bool SaveToLibrary(QString* error);

  // Copies what the device template holds (type, attempts, tables, ТУ and
  // time settings, use МТС, both logs with their events).
  void CopyTemplateFields(const TRTU& from);
  // The run's device template, or nullptr while none has been stored.
  const TRTU* TemplateDevice() const;
  // TRTU.StoreTemplate: the source reads its frame and is copied into the run's template.
  void StoreTemplate();
  // TRTU.ApplyTemplate: the template into this device, then a rebuild. False without a template.
  bool ApplyTemplate();

  // "Пр_" + key: the name of a signal no catalogue names.
  static QString DefaultName(const QString& key) { return QStringLiteral("Пр_") + key; }

private:
  void storeTemplateFrom(const TRTU& source);
};

// Makes the names of one list distinct: every "." becomes a blank (dots
// separate the parts of a signal's default name), and a name equal to an
// earlier one, as the first `room` characters of both are stored, gets
// "_повтор<position>" (position counted from 0), its own part cut so that the
// whole fits `room`; a further number follows when that name is taken too.
// A room below MinUniqueRoom counts as MinUniqueRoom.
inline constexpr int MinUniqueRoom = 16;
void MakeNamesUnique(QStringList& names, int room = TItem::MaxName);

class TRTUTCP : public TRTU {
public:
  TRTUTCP(ModelContext& ctx, TreeNode* node);

  // The number follows the IP address's last octet after saving and loading.
  void SaveConfig() override;
  void LoadConfig() override;
  // The copy takes the source's ТИ scaling only; its names are its own defaults.
  void CopySettingsFrom(const TPollingDevice& source) override;
  void CopySignalsFrom(const TPollingDevice& source) override;
  // Number := the last octet, and the caption follows.
  void SetLastOctet(uint8_t octet);
};
