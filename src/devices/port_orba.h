#pragma once
// The I/O-module port: polls ТАВ-24, ЛУР-12 and НЕК-24 modules over
// IEC 870-5-101 on an RS-485 board. Each "Добавить" adds one module of its
// kind at the lowest free address; while switching modules exist the
// link-status list ends in their two ТУ entries. The modules' line runs at
// 57600 baud without parity, so choosing a board in the frame sets it so.

#include "devices/polling_port.h"

class TPortOrba : public TPollingPort {
public:
  static constexpr uint16_t Tag = 125;
  static constexpr uint32_t ModuleBaud = 57600;
  static const PollingPortKind Kind;

  TPortOrba(TFrame1& frame, TreeNode* node);

  // The lowest address 1..255 no module of the port has; 0 when none is free.
  uint8_t FreeAddress() const;
  // After the frame linked the port: the board takes the modules' line.
  void BoardChosen();

protected:
  bool IsDeviceTag(int tag) const override;
  TPollingDevice* CreateDevice(TreeNode* node, int tag) override;
  // "Работа ТУ" and "Сбой ТУ" while a switching module exists.
  QStringList ExtraLinkNames() const override;
  uint8_t NewDeviceNumber(int tag) const override;
  // Looks ahead for switching modules in the record (see switchingStored_).
  void LoadOwnFields(TConfig& c) override;

private:
  // The loader sizes the link-status list before any module exists: the
  // list must count the two ТУ entries of a record with switching modules,
  // or their loaded names would be cut off. Cleared by the first module made.
  bool switchingStored_ = false;
};
