#pragma once
// The main window's part of "Velto.ini" beside the program: the window
// bounds (section "Form"), the link (section "Link") and the folders and
// files of the last commands (section "Progs"). The other sections belong to
// other code ("Key": the login dialog, "EditorTI": the ТИ editor,
// "ComDevices": the COM device map) and are left as they are.
//
//   [Form]  Top=174  Left=303  Height=446  Width=657
//   [Link]  Mode=0   СОМ_N=1 (С, О, М Cyrillic)  SelfIP=00.00.00.00  DestIP=00.00.00.00
//   [Progs] DataAuto=<program folder>Auto.shm  DirConf=<program folder>  DirProg=<program folder>

#include "link/ipaddr.h"

#include <QString>
#include <optional>

class IniFile;
struct LinkSettings;

namespace shellnames {
inline const QString MainCaption = QStringLiteral("Конфигуратор контроллера ВЕЛТО");
inline const QString SettingsFileName = QStringLiteral("Velto.ini");
inline const QString HelpFileName = QStringLiteral("Velto.chm");
inline const QString AutoFileName = QStringLiteral("Auto.shm");
}  // namespace shellnames

struct WindowBounds {
  static constexpr int MinWidth = 800;
  static constexpr int MinHeight = 596;
  int Top = 174;
  int Left = 303;
  int Height = 446;
  int Width = 657;
};

// What the main window keeps of the settings besides the link.
struct ProgramSettings {
  WindowBounds Form;
  QString AutoFileName;  // full path of the local automation file
  QString DirConf;       // folder of the last configuration file, with a trailing separator
  QString DirProg;       // folder of the last controller program, likewise
};

// Reads sections Form, Link and Progs. Missing values take their defaults; a
// COM number outside 1..8 reads as 1; addresses read as StrToIPAddr does.
// exeFolder ends with a separator.
void ReadProgramSettings(const IniFile& ini, const QString& exeFolder, ProgramSettings& out, LinkSettings& link);
// Writes sections Form, Link and Progs into the profile (the caller saves it).
void WriteProgramSettings(IniFile& ini, const ProgramSettings& in, const LinkSettings& link);

// The window caption for the link: "<caption>.  COM=n" or
// "<caption>.  IP=a.b.c.d"; nothing for any other link mode.
std::optional<QString> LinkCaption(const LinkSettings& link);

// The folder part of a path, up to and including its last separator.
QString FolderOf(const QString& path);
// Whether a path names a file (not only a folder).
bool HasFileName(const QString& path);
