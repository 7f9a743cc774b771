/*
 * Checks how a login is entered, remembered and passed to the link. The plain tests feed tables of
 * input and expected output to the password transform, the decoder for older settings, the entry
 * rules and the key file merge. The LoginFlow tests use an application context with its settings
 * file in a temporary folder and a secret store held in memory. There AcceptLogin sets the link
 * and saves the entry, and ReadLoginSettings builds an entry again from the settings and the
 * store. Text that goes to disk is compared as code page 1251 bytes.
 */
#include "platform/codec.h"
#include "shell/app_context.h"
#include "shell/login.h"
#include "support/memory_secret_store.h"
#include "support/recording_boxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace login;

namespace {

QByteArray bytes(const QString& s) { return cp1251::encode(s); }

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE may only stand in a function returning void, and on failure it leaves this helper,
// not the calling test. The file can be read back right after the call because f closes as it goes
// out of scope.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The older program's scrambler, as the settings files it left hold it.
QString scrambleOld(const QString& password, unsigned r) {
  QByteArray t = char(OldPasswordBase + r) + bytes(password) + 'Z';
  // Byte 0 stays as it is, since it carries the key. Each later byte i is XORed with the low five
  // bits of (i + 1) * r. With key 1, the "a" of "admin" (0x61) XOR 2 gives 0x63 and the "d" (0x64)
  // XOR 3 gives 0x67, as in the first row of the table of older passwords.
  for (qsizetype i = 1; i < t.size(); ++i) t[i] = char(uint8_t(t[i]) ^ (((unsigned(i) + 1) * r) & 0x1F));
  return cp1251::decode(t);
}

}  // namespace

TEST(Login, EncodePasswordTable) {
  // The result is two bytes longer than the password: 0 give 2, 5 give 7 and 14 give 16. The limit
  // of 14 characters follows from this, as the link carries 16.
  const std::pair<const char*, QByteArray> table[] = {
      {"", QByteArray("AX")},  // two characters even for no password
      {"a", QByteArray("Cb^")},
      {"admin", QByteArray("Cjh`gaJ")},
      {"12345", QByteArray("_00000\\")},
      {"пароль", QByteArray::fromHex("41f9f7e8f7f1e746")},
      {"ABCDEFGHIJKLMN", QByteArray("CJNNJJVVZZ^^ZZVC")},
  };
  for (const auto& [password, expected] : table) {
    const QString pw = QString::fromUtf8(password);
    EXPECT_EQ(EncodePasswordBytes(bytes(pw)), expected) << password;
    EXPECT_EQ(bytes(EncodePassword(pw)), expected) << password;
  }
  // Every byte value survives the text form (0x98 has no letter in the code page).
  QByteArray all;
  for (int b = 0x20; b < 256; ++b) all += char(b);
  for (qsizetype at = 0; at < all.size(); at += 14) {
    const QByteArray piece = all.mid(at, 14);
    EXPECT_EQ(bytes(EncodePassword(cp1251::decode(piece))), EncodePasswordBytes(piece));
  }
}

TEST(Login, OlderScrambledPasswordTable) {
  // "PxJ" has key 16: (2 * 16) & 31 is 0 and leaves x as it is, and (3 * 16) & 31 is 16, which
  // turns the closing Z into J. "EP" is a scrambled empty password, while "E" and the empty text
  // lack the closing byte and also give no password.
  const std::pair<QByteArray, const char*> table[] = {
      {QByteArray::fromHex("416367696c685d"), "admin"},  // key 1
      {QByteArray::fromHex("47b4f262c6f8ce4e"), "secret"},  // key 7
      {QByteArray::fromHex("5ff1fdecf5f1e542"), "пароль"},  // key 31
      {QByteArray("PxJ"), "x"},  // key 16
      {QByteArray("EP"), ""},
      {QByteArray("E"), ""},
      {QByteArray(), ""},
  };
  for (const auto& [stored, password] : table)
    EXPECT_EQ(DecodeOldPassword(cp1251::decode(stored)), QString::fromUtf8(password)) << stored.toHex().constData();
  for (unsigned r = 1; r < 32; ++r)
    EXPECT_EQ(DecodeOldPassword(scrambleOld(QStringLiteral("Пароль-42"), r)), QStringLiteral("Пароль-42")) << r;
}

// An empty result means the input is accepted; otherwise the text is the message for the user. A
// name may not hold "=" because that sign ends the name in a key file line.
TEST(Login, RulesForLoginAndPassword) {
  const QString sixteen = QStringLiteral("оператор_станции");  // 16 characters, one byte each
  ASSERT_EQ(sixteen.size(), 16);
  EXPECT_EQ(CheckLogin(sixteen), QString());
  EXPECT_EQ(CheckLogin(QString()), QString());  // no login: the link sends no digest
  EXPECT_EQ(CheckLogin(sixteen + QLatin1Char('x')), QStringLiteral("Имя пользователя длиннее 16 символов."));
  EXPECT_EQ(CheckLogin(QStringLiteral("ad=min")), QStringLiteral("Имя пользователя не может содержать знак \"=\"."));
  EXPECT_EQ(CheckLogin(QStringLiteral("admin\t")), QStringLiteral("Имя пользователя содержит недопустимые символы."));
  EXPECT_EQ(CheckLogin(QStringLiteral("用户")), QStringLiteral("Имя пользователя содержит недопустимые символы."));

  EXPECT_EQ(CheckPassword(QString()), QString());
  EXPECT_EQ(CheckPassword(QStringLiteral("p=a s")), QString());  // "=" is fine in the value
  EXPECT_EQ(CheckPassword(QString(14, QLatin1Char('x'))), QString());
  // 15 would already arrive cut: the link carries 16 characters of the transformed 17.
  EXPECT_EQ(CheckPassword(QString(15, QLatin1Char('x'))), QStringLiteral("Пароль длиннее 14 символов."));
  EXPECT_EQ(CheckPassword(QString(17, QLatin1Char('x'))), QStringLiteral("Пароль длиннее 14 символов."));
  EXPECT_EQ(CheckPassword(QStringLiteral("a\tb")), QStringLiteral("Пароль содержит недопустимые символы."));

  EXPECT_EQ(CheckKeyFileUser(QString(), QStringLiteral("x")), QStringLiteral("Не задано имя пользователя."));
  EXPECT_EQ(CheckKeyFileUser(QStringLiteral("a=b"), QStringLiteral("x")),
            QStringLiteral("Имя пользователя не может содержать знак \"=\"."));
}

TEST(Login, KeyFileMergeTable) {
  struct Case {
    const char* name;
    QByteArray file;
    QByteArray expected;
  };
  const QByteArray v = "NEW";
  // Line ends follow the file: LF stays LF, and CR LF is used for an empty file or one with no
  // line end at all. The user's first line is replaced where it stands and later ones are removed.
  // A line is the user's only if the name matches exactly up to "=", so "admin2=q", " admin=OLD"
  // and a bare "admin" are kept.
  const Case cases[] = {
      {"new file", "", "admin=NEW\r\n"},
      {"append after CR LF lines", "oper=abc\r\nguest=x=y\r\n", "oper=abc\r\nguest=x=y\r\nadmin=NEW\r\n"},
      {"append keeps LF files LF", "oper=abc\n", "oper=abc\nadmin=NEW\n"},
      {"append after a last line without end", "oper=abc", "oper=abc\r\nadmin=NEW\r\n"},
      {"replace in place", "oper=abc\r\nadmin=OLD\r\nguest=g\r\n", "oper=abc\r\nadmin=NEW\r\nguest=g\r\n"},
      {"replace the last line without end", "oper=abc\r\nadmin=OLD", "oper=abc\r\nadmin=NEW"},
      {"later lines of the user go", "admin=1\r\nx=2\r\nadmin=3\r\n", "admin=NEW\r\nx=2\r\n"},
      {"other lines byte for byte", "; keys\r\n\r\n  oper = a\xe9\r\nadmin2=q\r\nadm=z\r\nadmin\r\n",
       "; keys\r\n\r\n  oper = a\xe9\r\nadmin2=q\r\nadm=z\r\nadmin\r\nadmin=NEW\r\n"},
      {"login compared exactly", "Admin=OLD\r\n admin=OLD\r\n", "Admin=OLD\r\n admin=OLD\r\nadmin=NEW\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeKeyFile(c.file, "admin", v), c.expected) << c.name;
}

TEST(Login, KeyFileWriterKeepsOneLinePerUserAndRefusesBadUsers) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("keys.ini"));
  QString why;
  ASSERT_TRUE(AddUserToKeyFile(path, QStringLiteral("оператор"), QStringLiteral("пароль"), &why)) << why.toStdString();
  ASSERT_TRUE(AddUserToKeyFile(path, QStringLiteral("admin"), QString(), &why));
  // The third call updates the first user, whose line takes the bytes for "a" and keeps its place
  // before admin.
  ASSERT_TRUE(AddUserToKeyFile(path, QStringLiteral("оператор"), QStringLiteral("a"), &why));
  // Code page 1251 on disk; the empty password still has its two characters.
  EXPECT_EQ(readFile(path), bytes(QStringLiteral("оператор=Cb^\r\nadmin=AX\r\n")));

  const QByteArray before = readFile(path);
  EXPECT_FALSE(AddUserToKeyFile(path, QStringLiteral("x=y"), QStringLiteral("a"), &why));
  EXPECT_EQ(why, QStringLiteral("Имя пользователя не может содержать знак \"=\"."));
  EXPECT_FALSE(AddUserToKeyFile(path, QStringLiteral("admin"), QString(15, QLatin1Char('p')), &why));
  EXPECT_EQ(why, QStringLiteral("Пароль длиннее 14 символов."));
  EXPECT_FALSE(AddUserToKeyFile(path, QString(17, QLatin1Char('u')), QStringLiteral("a"), &why));
  EXPECT_EQ(readFile(path), before);

  // A key file that exists but cannot be read is reported, not replaced by a file of one line.
  const QString folder = dir.filePath(QStringLiteral("folder.ini"));
  // A folder under the key file's name exists but cannot be opened as a file, which causes the
  // read failure without touching permissions.
  ASSERT_TRUE(QDir().mkdir(folder));
  EXPECT_FALSE(AddUserToKeyFile(folder, QStringLiteral("admin"), QStringLiteral("a"), &why));
  EXPECT_TRUE(why.startsWith(QStringLiteral("Не удалось прочитать файл ключей"))) << why.toStdString();
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

namespace {

class LoginFlow : public ::testing::Test {
protected:
  LoginFlow() {
    // The raw pointer is taken before the move, which leaves fake empty. app owns the store, so
    // the pointer is valid only as long as app keeps it.
    auto fake = std::make_unique<MemorySecretStore>();
    store = fake.get();
    app.Secrets = std::move(fake);
  }
  QString iniPath() const { return app.ExeFolder + QStringLiteral("Velto.ini"); }
  QByteArray iniOnDisk() const { return readFile(iniPath()); }
  Entry entry(const QString& login, const QString& password, bool save, bool show = false) {
    Entry e;
    e.Login = login;
    e.Password = password;
    e.SavePassword = save;
    e.ShowPassword = show;
    return e;
  }

  // Declaration order matters: app is built from the path of dir and the address of boxes, so both
  // come first and are destroyed after it. The slash is needed because iniPath appends the file
  // name directly to ExeFolder.
  QTemporaryDir dir;
  RecordingBoxes boxes;
  AppContext app{&boxes, dir.path() + QLatin1Char('/')};
  MemorySecretStore* store = nullptr;
};

}  // namespace

TEST_F(LoginFlow, DefaultsWithoutSettings) {
  QString why;
  const Entry e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_EQ(e.Login, QStringLiteral("admin"));
  EXPECT_EQ(e.Password, QString());
  EXPECT_FALSE(e.ShowPassword);
  EXPECT_TRUE(e.SavePassword);
  EXPECT_FALSE(e.Remembered);
  EXPECT_TRUE(why.isEmpty());
}

TEST_F(LoginFlow, AcceptedLoginSetsTheLinkAndItsDigest) {
  // Digest() below must not give this value back, so accepting a login has to replace or drop the
  // digest held here.
  app.link.CredentialDigest = 0x12345678;  // an earlier login's
  AcceptLogin(app, entry(QStringLiteral("a"), QString(), false));
  EXPECT_TRUE(app.link.LoggedIn);
  EXPECT_EQ(app.link.LoginName, QStringLiteral("a"));
  EXPECT_EQ(app.link.LinkPassword, QStringLiteral("AX"));
  // CRC-32/JAMCRC of "a=AX": the letter, "=" and the two characters of the empty password.
  EXPECT_EQ(app.link.Digest(), 0xFD4061C4u);

  AcceptLogin(app, entry(QStringLiteral("оператор"), QStringLiteral("пароль"), false));
  EXPECT_EQ(app.link.Digest(), 0x9AA238C1u);  // over the code page 1251 bytes
  AcceptLogin(app, entry(QStringLiteral("admin"), QStringLiteral("ABCDEFGHIJKLMN"), false));
  EXPECT_EQ(app.link.LinkPassword.size(), 16);  // the longest password fits whole
  EXPECT_EQ(app.link.Digest(), 0x827E90D6u);
}

TEST_F(LoginFlow, RememberedPasswordLivesOnlyInTheSecretStore) {
  AcceptLogin(app, entry(QStringLiteral("oper"), QStringLiteral("s3cret"), true, true));
  EXPECT_EQ(store->secrets.value(QString::fromLatin1(SecretKey)), QStringLiteral("s3cret"));
  const QByteArray ini = iniOnDisk();
  EXPECT_TRUE(ini.contains("UserLogin=oper")) << ini.constData();
  EXPECT_TRUE(ini.contains("ShowPassword=1"));
  EXPECT_TRUE(ini.contains("SavePassword=1"));
  EXPECT_FALSE(ini.contains("s3cret"));
  EXPECT_FALSE(ini.contains(EncodePasswordBytes("s3cret")));
  EXPECT_FALSE(ini.contains("UserPassword"));
  EXPECT_TRUE(boxes.errors().isEmpty());

  QString why;
  Entry e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_EQ(e.Login, QStringLiteral("oper"));
  EXPECT_EQ(e.Password, QStringLiteral("s3cret"));
  EXPECT_TRUE(e.Remembered);
  EXPECT_TRUE(e.ShowPassword);

  // Unchecking "remember" forgets the password; the login stays as it was.
  AcceptLogin(app, entry(QStringLiteral("guest"), QStringLiteral("other"), false));
  EXPECT_TRUE(store->secrets.isEmpty());
  e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_EQ(e.Password, QString());
  EXPECT_FALSE(e.Remembered);
  EXPECT_FALSE(e.SavePassword);
  // The name is stored only when saving is on, so "guest" does not replace "oper" in the settings.
  EXPECT_EQ(e.Login, QStringLiteral("oper"));
}

TEST_F(LoginFlow, WithoutSecretServiceThePasswordIsNotRememberedAndTheUserIsTold) {
  store->available = false;
  // A store that is not available costs only the remembered password: the login is accepted, the
  // name is still saved, and one message tells the user.
  AcceptLogin(app, entry(QStringLiteral("oper"), QStringLiteral("s3cret"), true));
  EXPECT_TRUE(app.link.LoggedIn);  // the login itself stands
  EXPECT_EQ(boxes.errors(), QStringList{NotRememberedText()});
  EXPECT_FALSE(iniOnDisk().contains("s3cret"));
  QString why;
  const Entry e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_EQ(e.Password, QString());  // asked for again next time
  EXPECT_EQ(e.Login, QStringLiteral("oper"));
}

TEST_F(LoginFlow, ShowSettingCanBeKeptAndSaveFailuresAreReported) {
  app.settings.writeBool(QString::fromLatin1(KeySection), QString::fromLatin1(ShowPasswordKey), true);
  // The entry says false, yet the stored true has to stay, because keepShowSetting is set.
  AcceptLogin(app, entry(QStringLiteral("oper"), QStringLiteral("p"), true, false), /*keepShowSetting=*/true);
  EXPECT_TRUE(app.settings.readBool(QString::fromLatin1(KeySection), QString::fromLatin1(ShowPasswordKey), false));

  // The folder does not exist, so the settings cannot be saved. The count of one message below
  // also shows that the accept before this line raised none.
  app.settings.setPath(dir.filePath(QStringLiteral("no/such/folder/Velto.ini")));
  AcceptLogin(app, entry(QStringLiteral("oper"), QStringLiteral("p"), true));
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors().first().contains(QStringLiteral("Velto.ini"))) << boxes.errors().first().toStdString();
}

TEST_F(LoginFlow, OlderScrambledPasswordMovesIntoTheStoreOnce) {
  const QByteArray old = cp1251::encode(scrambleOld(QStringLiteral("пароль"), 9));
  writeFile(iniPath(), "[Form]\r\nTop=10\r\n[Key]\r\nUserLogin=oper\r\nUserPassword=" + old +
                           "\r\nSavePassword=1\r\n");
  // The file was written after app had been built, so its settings have to be loaded explicitly.
  ASSERT_TRUE(app.settings.load());
  QString why;
  // Reading has a side effect here: the older password is decoded and put into the store, and its
  // line is removed from the file on disk, while Top and UserLogin stay.
  Entry e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_TRUE(why.isEmpty());
  EXPECT_EQ(e.Password, QStringLiteral("пароль"));
  EXPECT_TRUE(e.Remembered);
  EXPECT_EQ(store->secrets.value(QString::fromLatin1(SecretKey)), QStringLiteral("пароль"));
  const QByteArray ini = iniOnDisk();
  EXPECT_FALSE(ini.contains("UserPassword")) << ini.constData();
  EXPECT_FALSE(ini.contains(old));
  EXPECT_TRUE(ini.contains("Top=10"));
  EXPECT_TRUE(ini.contains("UserLogin=oper"));

  // Read once: from now on the store answers.
  store->secrets[QString::fromLatin1(SecretKey)] = QStringLiteral("newer");
  e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_EQ(e.Password, QStringLiteral("newer"));
}

TEST_F(LoginFlow, OlderPasswordLeavesTheFileEvenWithoutSecretService) {
  store->available = false;
  writeFile(iniPath(), "[Key]\r\nUserPassword=" + cp1251::encode(scrambleOld(QStringLiteral("abc"), 3)) + "\r\n");
  ASSERT_TRUE(app.settings.load());
  QString why;
  // The line leaves the file although the store cannot take the password, so afterwards it is
  // found only in the returned entry.
  const Entry e = ReadLoginSettings(app.settings, *store, &why);
  EXPECT_EQ(e.Password, QStringLiteral("abc"));  // offered this once
  EXPECT_FALSE(iniOnDisk().contains("UserPassword"));
}
