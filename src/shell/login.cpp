/*
 * Turns a login into the forms that the link, the key file and the settings hold. The key file
 * writer and AcceptLogin pass the password through the same transform, so both sides get equal
 * text for equal input. ReadLoginSettings supplies the starting entry and AcceptLogin stores the
 * accepted one. AddUserToKeyFile runs the checks itself, while AcceptLogin relies on its caller
 * for them.
 */
#include "shell/login.h"

#include "model/image_buffer.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/safefile.h"
#include "platform/secret_store.h"
#include "shell/app_context.h"

#include <QDir>

namespace login {
namespace {

QString S(const char* latin) { return QString::fromLatin1(latin); }

// Characters the code page has and that are not control codes: a control code
// could turn into a line break of the key file once transformed.
bool usableText(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || !cp1251::canEncode(c)) return false;
  return true;
}

// Lengths are counted in code page bytes, the unit in which the key file holds the text.
int storedLength(const QString& text) { return int(cp1251::encode(text).size()); }

}  // namespace

// The key is the byte sum modulo 32, and each byte is mixed with its 1-based position plus that
// key. For "A" the sum is 65 and the key 1, so 0x41 0x41 0x5A is mixed with 2, 3 and 4 and gives
// "CB^". An empty password has key 0 and gives "AX".
QByteArray EncodePasswordBytes(const QByteArray& password) {
  unsigned sum = 0;
  for (char c : password) sum += uint8_t(c);
  const unsigned key = sum & 0x1F;
  QByteArray text;
  text.reserve(password.size() + 2);
  text += char(PasswordMarkerBase + key);
  text += password;
  text += char(PasswordEndChar);
  // The mask leaves the top three bits alone, so a byte of 0x20 or more can't drop into the
  // control codes. The marker is mixed too, so its low bits no longer hold the plain key.
  for (qsizetype i = 0; i < text.size(); ++i) text[i] = char(uint8_t(text[i]) ^ ((unsigned(i) + 1 + key) & 0x1F));
  return text;
}

QString EncodePassword(const QString& password) {
  return cp1251::decode(EncodePasswordBytes(cp1251::encode(password)));
}

// Unlike EncodePasswordBytes, this form multiplies position by key and leaves the first byte
// unmixed. For "CGZ" the key is 0x43 & 0x1F = 3, and 'G' (0x47) mixed with 2 * 3 = 6 gives "A".
// The last byte is dropped without being looked at.
QString DecodeOldPassword(const QString& stored) {
  const QByteArray bytes = cp1251::encode(stored);
  if (bytes.size() < 2) return {};
  const unsigned key = uint8_t(bytes[0]) & 0x1F;
  QByteArray out;
  out.reserve(bytes.size() - 2);
  for (qsizetype i = 1; i + 1 < bytes.size(); ++i)
    out += char(uint8_t(bytes[i]) ^ (((unsigned(i) + 1) * key) & 0x1F));
  return cp1251::decode(out);
}

// An empty login passes here; CheckKeyFileUser is the one that refuses it.
QString CheckLogin(const QString& login) {
  if (!usableText(login)) return QStringLiteral("Имя пользователя содержит недопустимые символы.");
  if (storedLength(login) > MaxLogin)
    return QStringLiteral("Имя пользователя длиннее %1 символов.").arg(MaxLogin);
  if (login.contains(QLatin1Char('=')))
    return QStringLiteral("Имя пользователя не может содержать знак \"=\".");
  return {};
}

QString CheckPassword(const QString& password) {
  if (!usableText(password)) return QStringLiteral("Пароль содержит недопустимые символы.");
  if (storedLength(password) > MaxPassword) return QStringLiteral("Пароль длиннее %1 символов.").arg(MaxPassword);
  return {};
}

QString CheckKeyFileUser(const QString& login, const QString& password) {
  if (login.isEmpty()) return QStringLiteral("Не задано имя пользователя.");
  QString why = CheckLogin(login);
  if (why.isEmpty()) why = CheckPassword(password);
  return why;
}

// Logins are compared byte for byte, so case matters. Setting a to X in "a=1", "b=2", "a=3" gives
// "a=X", "b=2": the first match is replaced, the second dropped.
QByteArray MergeKeyFile(const QByteArray& file, const QByteArray& login, const QByteArray& value) {
  const QByteArray line = login + '=' + value;
  // New lines end the way the file's first line does; CR LF in a new file.
  QByteArray eol = "\r\n";
  if (const qsizetype nl = file.indexOf('\n'); nl >= 0 && (nl == 0 || file[nl - 1] != '\r')) eol = "\n";

  QByteArray out;
  out.reserve(file.size() + line.size() + 2);
  bool placed = false;
  for (qsizetype pos = 0; pos < file.size();) {
    const qsizetype nl = file.indexOf('\n', pos);
    // A last line without a line end runs to the end of the file.
    const qsizetype end = nl < 0 ? file.size() : nl + 1;
    const QByteArrayView raw(file.constData() + pos, end - pos);
    qsizetype bodyLen = raw.size();
    while (bodyLen > 0 && (raw[bodyLen - 1] == '\n' || raw[bodyLen - 1] == '\r')) --bodyLen;
    const QByteArrayView body = raw.first(bodyLen);
    // The first '=' ends the login. A transformed password may itself contain '=', which does no
    // harm, whereas CheckLogin bars it from logins.
    const qsizetype eq = body.indexOf('=');
    if (eq >= 0 && body.first(eq) == login) {
      if (!placed) {
        out += line;
        // The replaced line keeps its own ending, even if that is none at the end of the file.
        out += raw.sliced(bodyLen);
        placed = true;
      }
    } else {
      out += raw;
    }
    pos = end;
  }
  if (!placed) {
    // An unterminated last line is closed first, or the new user would be glued onto it.
    if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
    out += line + eol;
  }
  return out;
}

bool AddUserToKeyFile(const QString& path, const QString& login, const QString& password, QString* error) {
  // The checks come before any file access, so a refused login or password leaves the file
  // untouched.
  if (const QString why = CheckKeyFileUser(login, password); !why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  // The key file goes to the controller through the image buffer.
  const safefile::ReadResult read = safefile::read(path, ImageBuffer::Capacity);
  // A missing file is no error: the merge starts from empty data and the result holds just this
  // user.
  if (!read.ok() && read.status != safefile::ReadStatus::Missing) {
    if (error) *error = QStringLiteral("Не удалось прочитать файл ключей %1: %2.").arg(QDir::toNativeSeparators(path), read.reason);
    return false;
  }
  const QByteArray& existing = read.data;
  // A line of code page 1251 merged into UTF-16 or binary text would spoil it.
  if (existing.startsWith("\xFF\xFE") || existing.startsWith("\xFE\xFF") || existing.contains('\0')) {
    if (error)
      *error = QStringLiteral("Файл ключей %1 не изменён: это не текст в кодовой странице 1251 (в нём есть нулевые байты).")
                   .arg(QDir::toNativeSeparators(path));
    return false;
  }
  const QByteArray merged =
      MergeKeyFile(existing, cp1251::encode(login), EncodePasswordBytes(cp1251::encode(password)));
  return safefile::write(path, merged, error);
}

Entry ReadLoginSettings(IniFile& settings, ISecretStore& secrets, QString* error) {
  const QString section = S(KeySection);
  Entry e;
  e.Login = settings.readString(section, S(UserLoginKey), QStringLiteral("admin"));
  e.ShowPassword = settings.readBool(section, S(ShowPasswordKey), false);
  e.SavePassword = settings.readBool(section, S(SavePasswordKey), true);

  // The test is for the key's presence, so an empty value is removed from the file as well.
  if (settings.valueExists(section, S(UserPasswordKey))) {
    // An older program kept the password here, scrambled: take it once into the
    // secret store and out of the file. Without a store it is asked for again.
    const QString stored = settings.readString(section, S(UserPasswordKey));
    settings.deleteKey(section, S(UserPasswordKey));
    e.Password = DecodeOldPassword(stored);
    // The result of the write is not needed here: the decoded password is already in the entry and
    // serves this login either way.
    if (!e.Password.isEmpty()) secrets.write(S(SecretKey), e.Password);
    QString why;
    if (!settings.save(&why) && error) *error = why;
  } else {
    QString secret;
    // Any result other than Ok leaves the password empty, and the entry then counts as not
    // remembered.
    if (secrets.read(S(SecretKey), secret) == ISecretStore::Result::Ok) e.Password = secret;
  }
  e.Remembered = !e.Password.isEmpty();
  return e;
}

QString NotRememberedText() {
  return QStringLiteral(
      "Пароль не может быть запомнен: хранилище паролей недоступно. При следующем входе пароль будет "
      "запрошен снова.");
}

// The store is created on first use and owned by app, so one put in beforehand is kept. The
// reference holds until app.Secrets is replaced.
ISecretStore& SecretsOf(AppContext& app) {
  if (!app.Secrets) app.Secrets = std::make_unique<KeychainSecretStore>(S(SecretService));
  return *app.Secrets;
}

void AcceptLogin(AppContext& app, const Entry& entry, bool keepShowSetting) {
  ControllerLink& link = app.link;
  link.CredentialDigest = 0;
  link.LoginName = entry.Login.left(MaxLogin);
  // For a checked password the cut changes nothing: at most 14 characters plus the two added make
  // 16.
  link.LinkPassword = EncodePassword(entry.Password).left(MaxLinkPassword);

  const QString section = S(KeySection);
  ISecretStore& secrets = SecretsOf(app);
  if (entry.SavePassword) {
    app.settings.writeString(section, S(UserLoginKey), link.LoginName);
    // An empty password removes the stored one, so an earlier password can't come back at the next
    // start. The message below is shown only when a real password could not be stored.
    const ISecretStore::Result r = entry.Password.isEmpty() ? secrets.remove(S(SecretKey))
                                                            : secrets.write(S(SecretKey), entry.Password);
    if (r != ISecretStore::Result::Ok && !entry.Password.isEmpty()) app.model.boxes.ShowError(NotRememberedText());
  } else {
    // Not remembering means forgetting what an earlier login left behind.
    secrets.remove(S(SecretKey));
  }
  // With keepShowSetting the value already in the settings stays as it is.
  if (!keepShowSetting) app.settings.writeBool(section, S(ShowPasswordKey), entry.ShowPassword);
  app.settings.writeBool(section, S(SavePasswordKey), entry.SavePassword);
  // Set before the save, so a settings file that can't be written brings up a message but doesn't
  // undo the login.
  link.LoggedIn = true;

  QString why;
  if (!app.settings.save(&why)) app.model.boxes.ShowError(why);
}

}  // namespace login
