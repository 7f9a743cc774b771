#pragma once
// The controller models: the identity defaults of each supported type, the
// hardware rules (boards, interfaces, COM boards), the port types each model
// and firmware allows, and the highest firmware the program knows per type.

#include "model/ident.h"

#include <QString>
#include <bitset>
#include <cstdint>
#include <vector>

using PortTypeSet = std::bitset<256>;

struct TDeviceRec {
  uint8_t Type = 0;
  uint8_t Ethernet = 0;      // LAN interfaces; 2 shows the IP port's second network
  uint8_t MaxDI = 0;         // discrete inputs; 0: no discrete-input node
  uint8_t MaxDO = 0;         // discrete outputs; 0: no discrete-output node
  uint8_t MaxCom = 0;        // COM-port boards
  uint8_t Gsm = 0;           // 1 shows the IP port's GSM settings
  std::vector<int> DefaultBoards;  // board type tags in tree order
  QString ModelName;
  QString ControllerFile;    // name of the configuration file on the controller
};

namespace models {

constexpr uint8_t Type18 = 18;
constexpr uint8_t Type21 = 21;
constexpr uint8_t Type25 = 25;

// Board type tags.
constexpr int TagProc = 0;
constexpr int TagDI = 121;
constexpr int TagDO = 122;
constexpr int TagRS232 = 200;
constexpr int TagRS485 = 223;

// Port type tags that the model pass and the loader know by number.
constexpr int TagPortIP = 100;
constexpr int TagPortAlarm = 123;

// Upstream ports on a COM board: control point (IEC 870-5-101, MODBUS-RTU), IEC-104 serial.
constexpr int TagPortPU = 101;
constexpr int TagPortMEK104 = 119;

// Local ports: two-position ТС, two-channel ТУ, automation, time synchronisation.
constexpr int TagPortTS2 = 132;
constexpr int TagPortTU2 = 133;
constexpr int TagPortAuto = 117;
constexpr int TagPortGPS = 120;
// Polling ports and their devices.
constexpr int TagPortKP = 112;
constexpr int TagKP = 206;
// Meter ports and their meters.
constexpr int TagPortCC301 = 106;
constexpr int TagPortCE303 = 118;
constexpr int TagPortCE318 = 135;
constexpr int TagCC301 = 216;
constexpr int TagCE303 = 217;
constexpr int TagCE318 = 233;
// The I/O-module port and its modules.
constexpr int TagPortOrba = 125;
constexpr int TagTAV24 = 221;
constexpr int TagLUR12 = 222;
constexpr int TagNEK24 = 229;
// Modbus polling ports; their devices write group 202, as the workstation does.
constexpr int TagPortMODBUS = 102;
constexpr int TagPortRTUTCP = 129;
constexpr int TagRTU = 202;
// IEC 60870-5-103 port.
constexpr int TagPort103 = 115;

// Identity defaults of the supported types, in the order of the type box.
const std::vector<ControllerIdent>& ModelTable();
// The identity defaults of a type, or nullptr for an unsupported type.
const ControllerIdent* ModelIdentity(uint8_t type);
bool Supported(uint8_t type);

// Hardware records: type 18 firmware 1.x, type 18 firmware 2.x, 21, 25.
const TDeviceRec& Hardware18Fw1();
const TDeviceRec& Hardware18Fw2();
const TDeviceRec& Hardware21();
const TDeviceRec& Hardware25();

// Port types allowed by a controller type at a firmware version.
PortTypeSet AllowedPortTypes(uint8_t type, uint8_t major, uint8_t minor);
// Highest packed version (type, major, minor, letter) the program supports; 0 for unknown types.
uint32_t VersionLimit(uint8_t type);

}  // namespace models
