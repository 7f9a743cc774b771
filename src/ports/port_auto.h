#pragma once
// The automation port: the link between the configuration and the local
// automation program that runs in the controller. It exports an exchange
// file naming every ТС, ТУ, ТИ and ТР of the storage by its number (the
// automation's inputs), and imports from such a file the automation's
// outputs, which become two locked own lists of the port (ТС and ТУ).
// At most one exists per configuration.
//
// Exchange file (INI, code page 1251): sections "TS_in", "TU_in", "TI_in",
// "TR_in" with "<number>=<name>" are written, every other section of an
// existing file is kept; sections "TS_out" and "TU_out" are read, their
// values in file order being the output names (ТУ names once each, compared
// without regard to letter case).

#include "model/item.h"
#include "ports/local_port.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class IniFile;
class TFrame1;
class TParams;
class TStorage;

// The automation's outputs as an exchange file states them.
struct AutomationOutputs {
  QStringList TS;
  QStringList TU;
  bool HasTS = false;  // the file has a section "TS_out"
  bool HasTU = false;
};

AutomationOutputs ReadAutomationOutputs(const IniFile& file);
// Reads the file at path; false with a Russian text when it cannot be read
// whole.
bool ReadExchangeFile(const QString& path, AutomationOutputs& out, QString* errorText = nullptr);
// Writes the storage's inputs into the file at path (a new one, or an
// existing one whose every line outside the four input sections stays byte
// for byte, line ends included); false with a Russian text on failure, and
// then the file is as it was. A file not read whole, or one that is no INI
// file (a configuration image, a plain text), is refused.
bool WriteExchangeFile(const TStorage& storage, const QString& path, QString* errorText = nullptr);

class TPortAuto : public TPort {
public:
  static constexpr uint16_t GroupTag = 117;
  // Each output list is an own signal list.
  static constexpr int MaxOutputs = 8192;

  TPortAuto(TFrame1& frame, TreeNode* node);
  ~TPortAuto() override;

  uint8_t AutoEnabled = 0;
  TParams* ListTS = nullptr;  // exists exactly while OutTSNames is not empty
  TParams* ListTU = nullptr;  // exists exactly while OutTUNames is not empty
  QStringList OutTSNames;
  QStringList OutTUNames;

  void LoadConfig() override;
  void SaveConfig() override;
  void CollectParams(ParamLists& lists) override;
  void ResolveParams() override;
  void Rebuild() override;

  // Takes the outputs of an exchange file. A file with neither output
  // section would remove both lists: that is asked first. Returns whether
  // the outputs were taken.
  bool ImportOutputs(const AutomationOutputs& outputs);

private:
  TFrame1& frame_;
  SingletonEntry entry_;
};
