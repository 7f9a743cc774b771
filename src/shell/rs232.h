#pragma once
// A COM-port board: one serial channel of the controller with its line
// settings. A port that talks over a serial line is linked to one board.

#include "model/item.h"

class TRS232 : public TBlock {
public:
  TRS232(ModelContext& ctx, TreeNode* node);

  static constexpr uint16_t GroupTag = 200;
  static const std::vector<uint32_t>& Speeds();

  uint32_t Baud = 9600;
  uint8_t Parity = 0;
  uint8_t StopBits = 1;
  uint8_t GapTime = 3;
  uint8_t StartTime = 3;
  uint8_t StopTime = 0;
  uint8_t Interface = 1;
  uint16_t TcpPort = 0;

  int Slot() const { return (Number - 32) / 16; }
  int Channel() const { return Number % 16; }
  // Slot and channel, "%d.%d"; a code below 32 (from an image) names no
  // slot and shows "?" in its place.
  QString SlotChannelText() const;
  // "COM_" and SlotChannelText, a blank and the name.
  QString ComCaption() const;

  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;
  void SetDefaults() override;
  void OfferToPort(TPort* port, uint16_t mask, BoardChoiceList& items) override;

  void SetInterface(uint8_t iface);

  // Start-up time and receive gap proposed for a speed, parity and stop bits.
  struct Timing {
    int startTime;
    int gapTime;
  };
  static Timing ProposeTiming(uint32_t baud, bool parity, bool twoStopBits);
};
