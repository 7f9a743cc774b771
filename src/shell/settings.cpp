/*
 * Moves the window bounds, the link settings and the last used paths between an IniFile and two
 * structures, with small path and caption helpers beside that. Reading and writing share the
 * section names and the COM key declared below, so a changed spelling would lose values already
 * stored. Reading puts defaults and separators in place; writing puts down what it is given.
 */
#include "shell/settings.h"

#include "link/link_settings.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString Form = QStringLiteral("Form");
const QString Link = QStringLiteral("Link");
const QString Progs = QStringLiteral("Progs");
// The key as the settings file has always spelt it: Cyrillic С, О, М, then "_N".
const QString ComKey = QStringLiteral("СОМ_N");
const QString NoAddress = QStringLiteral("00.00.00.00");

// An empty folder stays empty: a lone "/" would turn it into the root folder.
QString withSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

}  // namespace

// Without a "/" the index is -1 and the result is empty: "a/b.cfg" gives "a/", "b.cfg" gives
// nothing.
QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

// Asks the disk as well: an existing folder written without its final "/" is refused, while a file
// that does not exist yet passes.
bool HasFileName(const QString& path) {
  return !path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !QFileInfo(path).isDir();
}

void ReadProgramSettings(const IniFile& ini, const QString& exeFolder, ProgramSettings& out, LinkSettings& link) {
  const WindowBounds def;
  out.Form.Top = ini.readInteger(Form, QStringLiteral("Top"), def.Top);
  out.Form.Left = ini.readInteger(Form, QStringLiteral("Left"), def.Left);
  out.Form.Height = ini.readInteger(Form, QStringLiteral("Height"), def.Height);
  out.Form.Width = ini.readInteger(Form, QStringLiteral("Width"), def.Width);

  link.LinkMode = ini.readInteger(Link, QStringLiteral("Mode"), 0);
  link.ComNumber = ini.readInteger(Link, ComKey, 1);
  if (link.ComNumber < LinkSettings::MinComNumber || link.ComNumber > LinkSettings::MaxComNumber) link.ComNumber = 1;
  link.SelfIP = StrToIPAddr(ini.readString(Link, QStringLiteral("SelfIP"), NoAddress));
  link.DestIP = StrToIPAddr(ini.readString(Link, QStringLiteral("DestIP"), NoAddress));
  // The device map is read together with the link, but WriteProgramSettings does not write it
  // back.
  link.ComDevices = ReadComDevices(ini);

  out.AutoFileName = ini.readString(Progs, QStringLiteral("DataAuto"), exeFolder + shellnames::AutoFileName);
  // A folder written without its separator must not be taken for a file name.
  out.DirConf = withSeparator(ini.readString(Progs, QStringLiteral("DirConf"), exeFolder));
  out.DirProg = withSeparator(ini.readString(Progs, QStringLiteral("DirProg"), exeFolder));
}

void WriteProgramSettings(IniFile& ini, const ProgramSettings& in, const LinkSettings& link) {
  ini.writeInteger(Form, QStringLiteral("Top"), in.Form.Top);
  ini.writeInteger(Form, QStringLiteral("Left"), in.Form.Left);
  ini.writeInteger(Form, QStringLiteral("Height"), in.Form.Height);
  ini.writeInteger(Form, QStringLiteral("Width"), in.Form.Width);
  ini.writeInteger(Link, QStringLiteral("Mode"), link.LinkMode);
  ini.writeInteger(Link, ComKey, link.ComNumber);
  ini.writeString(Link, QStringLiteral("SelfIP"), IPAddrToStr(link.SelfIP));
  ini.writeString(Link, QStringLiteral("DestIP"), IPAddrToStr(link.DestIP));
  ini.writeString(Progs, QStringLiteral("DataAuto"), in.AutoFileName);
  ini.writeString(Progs, QStringLiteral("DirConf"), in.DirConf);
  ini.writeString(Progs, QStringLiteral("DirProg"), in.DirProg);
}

// The mode is taken from the settings unchecked, so a value other than 0 and 1 reaches the default
// branch; callers must be ready for no caption.
std::optional<QString> LinkCaption(const LinkSettings& link) {
  switch (link.LinkMode) {
    case 0:
      return QStringLiteral("%1.  COM=%2").arg(shellnames::MainCaption).arg(link.ComNumber);
    case 1: {
      const IPv4& ip = link.DestIP;
      return QStringLiteral("%1.  IP=%2.%3.%4.%5").arg(shellnames::MainCaption).arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
    }
    default:
      return std::nullopt;
  }
}

