#pragma once
// What the device address picker decides, without its widgets: the bus
// addresses 1 to 255 of a polling port, those its devices already use (with
// their types), and per free address whether it is marked for a new device
// and with which type. A click marks a free address with the type chosen at
// that moment, so different addresses can get different types.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class TreeNode;

class DeviceAddressChoice {
public:
  static constexpr int MaxAddress = 255;

  struct Record {
    bool Taken = false;   // a device of the port has the address
    bool Marked = false;  // chosen for a new device
    QString TypeText;     // the type chosen for it, or the existing device's
  };
  struct Picked {
    uint8_t Address;
    QString Type;  // as it can be stored: at most 64 characters
  };

  // The addresses the devices under portNode use are taken (its signal
  // lists are passed over); without a node every address is free.
  explicit DeviceAddressChoice(const TreeNode* portNode = nullptr);

  // The type choices offered (the caller's library types); none is chosen.
  void SetTypes(const QStringList& types);
  const QStringList& Types() const { return types_; }
  // The type box's text: what the next marked address takes.
  QString ChosenType;

  // A click on an address: a free one toggles its mark (taking ChosenType,
  // or losing its type); a taken one, or one outside 1..255, is ignored.
  // Returns whether anything changed.
  bool Click(int address);
  // 1..255; an address outside gives an empty free record.
  const Record& At(int address) const;
  // The status line while the mouse is over the address: "  %d = %s" when
  // it has a type, else empty.
  QString StatusText(int address) const;
  // The marked addresses in ascending order, with their types.
  std::vector<Picked> PickedDevices() const;
  bool AnyMarked() const;

private:
  std::array<Record, MaxAddress + 1> records_{};
  QStringList types_;
};
