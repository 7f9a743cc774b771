#pragma once
// The commands that talk to the controller: identify it, read and write the
// configuration, write the program, the automation and the key file, read
// the automation file, restart it and set its clock. Every file moves
// through the image buffer in 128-byte segments; each command opens the link
// once and closes it before it ends, also on failure.

#include <QDateTime>
#include <QString>
#include <functional>

struct AppContext;

class Transfers {
public:
  // How a command ended: only Done earns the completion beep.
  enum class Result { Done, Declined, Cancelled, Failed, Busy };

  static constexpr int Segment = 128;
  static inline const char* const ConfigFile18 = "Vel3307.cfg";
  static inline const char* const ConfigFile21 = "VeltoPM.cfg";
  static inline const char* const AutomationFile = "Auto.shm";
  static inline const char* const KeyFile = "Password.ini";

  // login shows the login dialog; true when a login was accepted.
  Transfers(AppContext& app, std::function<bool()> login);

  // The pause before the first request of a transfer, letting the window
  // run meanwhile (the controller needs a moment after the link opens).
  static constexpr int DefaultSettlingMs = 50;
  int SettlingMs = DefaultSettlingMs;

  // The controller-side name of the last command.
  QString ControllerFileName;
  // The configuration's file on disk, when one is known: the image header names it.
  QString DiskFileName;

  // The controller's configuration file name, or empty when the link did not
  // open, or the controller was not found or is refused (each said in a box).
  // The identity changes only for an accepted controller.
  QString DetectController();
  // Reads the controller's file into the image buffer; size is its length.
  bool ReadFile(int& size, const QString& name);
  // Writes the first size bytes of the image buffer as name.
  Result WriteFile(int size, const QString& name);

  Result ReadConf();
  Result WriteConf();
  Result WriteProg(const QString& path);
  Result WritePswrd(const QString& path);
  Result WriteAuto(const QString& path);
  // Reads "Auto.shm" and stores it as path (only after the whole read succeeded).
  Result ReadAuto(const QString& path);
  Result Reboot();
  // True (and the controller's clock set) or false after "Ошибка установки времени".
  Result SetTime();

  // The name a local file is written under on the controller (12 characters).
  static QString ControllerNameOf(const QString& path);

private:
  Result writeLocalFile(const QString& path, const QString& name);
  bool openLink();
  void settle();
  void progress(int position, int maximum);
  QString addressSuffix() const;

  AppContext& app_;
  std::function<bool()> login_;
};
