#pragma once
// The user's login for the controller: the password transform that the link
// digest and the user key file share, the older scrambled form of a
// remembered password, the rules a login must meet, the key file writer, and
// the "Key" section of "Velto.ini" with the password itself kept in the
// secret store.

#include <QByteArray>
#include <QString>
#include <cstdint>

class IniFile;
class ISecretStore;
struct AppContext;

namespace login {

// EncodePassword: the marker is PasswordMarkerBase plus the 5-bit key and the
// text ends in PasswordEndChar. Both lie in 0x40..0x5F, and the mixing only
// touches the low 5 bits, so the marker and the end of a key-file value stay
// letters and never read as a blank or a line break.
inline constexpr uint8_t PasswordMarkerBase = 0x40;  // '@'
inline constexpr uint8_t PasswordEndChar = 0x5A;     // 'Z'
// The older stored form starts with this base plus its key; the low 5 bits
// of the base are clear so that the key can be read back.
inline constexpr uint8_t OldPasswordBase = 0x40;

inline constexpr int MaxLogin = 16;
inline constexpr int MaxLinkPassword = 16;
// The transform adds two characters and the link carries 16 of them; a longer
// password would reach the controller cut and never match its key file.
inline constexpr int MaxPassword = MaxLinkPassword - 2;

// Byte form (code page 1251) and text form of the transformed password; the
// result is two characters longer than the password.
QByteArray EncodePasswordBytes(const QByteArray& password);
QString EncodePassword(const QString& password);
// The older scrambled "UserPassword" value back to the password; empty reads empty.
QString DecodeOldPassword(const QString& stored);

// Empty when the text may be used, otherwise the message saying why not.
QString CheckLogin(const QString& login);
QString CheckPassword(const QString& password);
// The key file also needs a login to tell its line by.
QString CheckKeyFileUser(const QString& login, const QString& password);

// The key file with the user's line set to value: the first line of that
// login is replaced in place (later ones of the same login are dropped),
// every other line stays byte for byte, and a new user is appended.
QByteArray MergeKeyFile(const QByteArray& file, const QByteArray& login, const QByteArray& value);
// Reads the key file at path (missing: empty), sets the user's line to the
// transformed password and writes it back safely. A file that is not a
// regular one, is larger than the image buffer or holds NUL bytes (UTF-16) is
// refused. On failure *error says why and the file is as it was.
bool AddUserToKeyFile(const QString& path, const QString& login, const QString& password, QString* error);

// --- "Key" section of "Velto.ini" ---------------------------------------------------
inline constexpr char KeySection[] = "Key";
inline constexpr char UserLoginKey[] = "UserLogin";
inline constexpr char UserPasswordKey[] = "UserPassword";  // older form only; moved to the secret store
inline constexpr char ShowPasswordKey[] = "ShowPassword";
inline constexpr char SavePasswordKey[] = "SavePassword";
// Service and key of the remembered password in the secret store.
inline constexpr char SecretService[] = "Velto";
inline constexpr char SecretKey[] = "UserPassword";

struct Entry {
  QString Login;
  QString Password;
  bool ShowPassword = false;
  bool SavePassword = true;
  // The password came from the secret store (and is shown masked at first).
  bool Remembered = false;
};

// What the login dialog starts with. An older "UserPassword" value is
// decoded, moved into the store and removed from the settings file, which is
// then saved; a failed save leaves its message in *error.
Entry ReadLoginSettings(IniFile& settings, ISecretStore& secrets, QString* error);

QString NotRememberedText();

// The app's secret store; the desktop's secret service unless one was put in.
ISecretStore& SecretsOf(AppContext& app);

// An accepted login: the link gets the login and the transformed password
// with its digest reset and counts as logged in; the settings and the store
// are updated (a cleared "remember" forgets the stored password). Unless
// keepShowSetting, "ShowPassword" takes entry.ShowPassword. Messages go
// through the boxes. The entry must have passed CheckLogin and CheckPassword.
void AcceptLogin(AppContext& app, const Entry& entry, bool keepShowSetting = false);

}  // namespace login
