#pragma once
// Files for the people who configure the master station: the workstation's
// XML description (code page 1251, CR LF, one element per line) and the
// signal-list INI file of an upstream item, in one layout for the
// workstation, the control-point port and the IEC-104 serial port.
//
// Both are built in memory and written through safefile, so an export that
// fails leaves the file that was there.

#include "model/item.h"
#include "ports/iec101.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class IniBuilder;

// What the XML description needs of a workstation and its surroundings.
struct WorkstationXmlSource {
  QString ControllerPlace;         // the processor board's place
  uint16_t ControllerAddress = 1;  // the ASDU address written everywhere
  uint32_t Lan1Address = 0;        // the IP port's network 1, first octet most significant
  uint32_t T1 = 15000, T2 = 5000, T3 = 40000;  // milliseconds
  uint8_t K = 12, W = 8;
  IecBaseAddresses Bases;
  ParamLists Lists;  // the workstation's six lists; a missing one writes nothing
};

struct WorkstationXml {
  QByteArray Bytes;
  // Alarm-log entries (МТС names with "Журнал Аварий") whose port and device
  // parts are not numbers: left out of the file.
  QStringList SkippedLogs;
};

WorkstationXml BuildWorkstationXml(const WorkstationXmlSource& source);

// The log base of an alarm-log name, 256 × port + device, read from the
// numbers that begin its first two dotted parts ("3_Порт.5_RTU.Журнал
// Аварий": 773), and its path (the text before the match less one
// character). False when the name holds no "Журнал Аварий" or the parts
// are not numbers.
bool AlarmLogOf(const QString& name, int& base, QString& path);

// Sections "<prefix><path>" and keys "<address>" = last name part of every
// entry of the six lists, in the order ТС, МТС, ТУ, ТИ, ТИИ, ТР; the keys
// count from `bases` (the control-point port's own; the default bases for
// the workstation and the IEC-104 serial port).
void FillSignalListIni(IniBuilder& ini, const ParamLists& lists, const IecBaseAddresses& bases);
// A fresh file (never merged with what was there), replaced whole.
bool WriteSignalListIni(const QString& path, const ParamLists& lists, const IecBaseAddresses& bases,
                        QString* errorText = nullptr);
