/*
 * Runs the link, login and about dialogs as real widgets and checks what they show, what they hand
 * back and what they leave alone. The fixture gives an AppContext recorded message boxes, a
 * temporary settings folder, a secret store in memory and two fixed local addresses, so results do
 * not depend on the machine. Some tests build a dialog directly and go through fill, user input
 * and then store or a button. Others call ShowLinkDialog, Login or ShowAbout, which return after
 * the dialog is closed, so whenShown must register the clicking callback before the call.
 */
#include "platform/codec.h"
#include "shell/app_context.h"
#include "shell/login.h"
#include "shell/ui/about_box.h"
#include "shell/ui/dialogs.h"
#include "shell/ui/link_dialog.h"
#include "shell/ui/password_form.h"
#include "support/memory_secret_store.h"
#include "support/recording_boxes.h"
#include "support/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Reads four spin boxes in the order given, first octet first, so a swapped pair in the dialog
// shows up as a different address.
IPv4 octets(std::array<QSpinBox*, 4> edits) {
  IPv4 ip{};
  for (size_t i = 0; i < 4; ++i) ip[i] = uint8_t(edits[i]->value());
  return ip;
}

// Members are built in declaration order: app takes a pointer to boxes and the path of dir, so
// both must stand before it, and both outlive it on destruction.
class DialogTest : public ::testing::Test {
protected:
  DialogTest() {
    auto fake = std::make_unique<MemorySecretStore>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // store belongs to app.Secrets; the tests only look into it and fill it through this pointer.
    store = fake.get();
    app.Secrets = std::move(fake);
    // Two addresses with no octet in common, so a copy from the wrong entry cannot pass by chance.
    app.link.SetAddressSource([] { return QList<IPv4>{{192, 168, 1, 5}, {10, 1, 2, 3}}; });
  }
  QString key(const char* k) const { return QString::fromLatin1(k); }
  QString secret() const { return store->secrets.value(key(login::SecretKey)); }

  QTemporaryDir dir;
  RecordingBoxes boxes;
  AppContext app{&boxes, dir.path() + QLatin1Char('/')};
  MemorySecretStore* store = nullptr;
};

}  // namespace

// --- Link dialog ------------------------------------------------------------------

TEST_F(DialogTest, LinkDialogShowsTheSettingsAndStoresThemBack) {
  TTuneLinkDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Параметры связи"));
  EXPECT_EQ(dlg.property("helpContext").toInt(), 16);
  EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("Установить"));
  LinkSettings s;
  s.LinkMode = 1;
  s.ComNumber = 3;
  s.SelfIP = {192, 168, 1, 5};
  s.DestIP = {10, 0, 0, 7};
  // Mode 1 must check NetChk and mode 0 ComChk; the last part of the test fills the same dialog
  // again to see the choice switch back.
  dlg.fill(s, app.link.ListLocalAddresses());
  EXPECT_TRUE(dlg.NetChk->isChecked());
  EXPECT_FALSE(dlg.ComChk->isChecked());
  EXPECT_EQ(octets({dlg.a1, dlg.a2, dlg.a3, dlg.a4}), (IPv4{192, 168, 1, 5}));
  EXPECT_EQ(octets({dlg.b1, dlg.b2, dlg.b3, dlg.b4}), (IPv4{10, 0, 0, 7}));
  EXPECT_EQ(dlg.ComEdit->value(), 3);
  ASSERT_EQ(dlg.ComboBox1->count(), 2);
  EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("192.168.1.5"));

  dlg.ComChk->setChecked(true);
  dlg.ComEdit->setValue(5);
  dlg.a4->setValue(200);
  dlg.b1->setValue(172);
  // A fresh object, so each value checked below must have been written by store and cannot be left
  // over from s.
  LinkSettings out;
  dlg.store(out);
  EXPECT_EQ(out.LinkMode, 0);
  EXPECT_EQ(out.ComNumber, 5);
  EXPECT_EQ(out.SelfIP, (IPv4{192, 168, 1, 200}));
  EXPECT_EQ(out.DestIP, (IPv4{172, 0, 0, 7}));

  s.LinkMode = 0;
  dlg.fill(s, {});
  EXPECT_TRUE(dlg.ComChk->isChecked());
  EXPECT_FALSE(dlg.NetChk->isChecked());
}

TEST_F(DialogTest, CopyButtonsTakeTheChosenAddressFirstOctetFirst) {
  TTuneLinkDlg dlg;
  dlg.fill(LinkSettings{}, app.link.ListLocalAddresses());
  dlg.ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(dlg.SpeedButton2->property("Tag").toInt(), 2);
  EXPECT_EQ(dlg.SpeedButton1->toolTip(), QStringLiteral("Занести выбранный IP адрес"));
  QTest::mouseClick(dlg.SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(octets({dlg.b1, dlg.b2, dlg.b3, dlg.b4}), (IPv4{10, 1, 2, 3}));
  // SpeedButton2 fills the b boxes alone; the a boxes keep the zeros of the default settings until
  // SpeedButton1 is clicked.
  EXPECT_EQ(octets({dlg.a1, dlg.a2, dlg.a3, dlg.a4}), IPv4{});
  dlg.ComboBox1->setCurrentIndex(0);
  QTest::mouseClick(dlg.SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(octets({dlg.a1, dlg.a2, dlg.a3, dlg.a4}), (IPv4{192, 168, 1, 5}));

  // No adapter: nothing to copy.
  TTuneLinkDlg empty;
  LinkSettings s;
  s.DestIP = {1, 2, 3, 4};
  empty.fill(s, {});
  EXPECT_EQ(empty.ComboBox1->count(), 0);
  QTest::mouseClick(empty.SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(octets({empty.b1, empty.b2, empty.b3, empty.b4}), (IPv4{1, 2, 3, 4}));
}

TEST_F(DialogTest, ComNumberOutsideOneToEightIsRefused) {
  TTuneLinkDlg dlg;
  dlg.fill(LinkSettings{}, {});
  for (const char* typed : {"9", "0", "12", "99"}) {
    dlg.ComEdit->setValue(4);
    // Selecting the old 4 makes the typed digits replace it; otherwise they would be added to it
    // and another number would be tested.
    dlg.ComEdit->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(dlg.ComEdit->findChild<QLineEdit*>(), QString::fromLatin1(typed));
    // Turns the typed text into a value at once, without waiting for Enter or a loss of focus.
    dlg.ComEdit->interpretText();
    const int v = dlg.ComEdit->value();
    // Which value remains is left open: for "12" the box may keep the 1 it accepted first. It must
    // lie in 1 to 8 and differ from the typed number.
    EXPECT_TRUE(v >= 1 && v <= 8) << typed << " gave " << v;
    EXPECT_NE(v, QString::fromLatin1(typed).toInt()) << typed;
  }
  dlg.ComEdit->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(dlg.ComEdit->findChild<QLineEdit*>(), QStringLiteral("7"));
  dlg.ComEdit->interpretText();
  EXPECT_EQ(dlg.ComEdit->value(), 7);
}

TEST_F(DialogTest, ShowLinkDialogChangesTheLinkSettingsOnlyOnOk) {
  app.link.Settings().SelfIP = {192, 168, 1, 5};
  // A failed ASSERT inside the callback leaves the callback, not the test around it.
  whenShown([](QWidget* w) {
    auto* dlg = qobject_cast<TTuneLinkDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->NetChk->setChecked(true);
    dlg->ComboBox1->setCurrentIndex(1);
    dlg->SpeedButton2->click();
    dlg->CancelBtn->click();
  });
  EXPECT_FALSE(ShowLinkDialog(nullptr, app));
  EXPECT_EQ(app.link.Settings().LinkMode, 0);
  // The address was already copied into the dialog's boxes when Cancel was clicked, so the zero
  // address shows that the boxes are not written through to the settings.
  EXPECT_EQ(app.link.Settings().DestIP, IPv4{});

  whenShown([](QWidget* w) {
    auto* dlg = qobject_cast<TTuneLinkDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->NetChk->setChecked(true);
    dlg->ComboBox1->setCurrentIndex(1);
    dlg->SpeedButton2->click();
    dlg->ComEdit->setValue(2);
    dlg->OKBtn->click();
  });
  EXPECT_TRUE(ShowLinkDialog(nullptr, app));
  EXPECT_EQ(app.link.Settings().LinkMode, 1);
  EXPECT_EQ(app.link.Settings().DestIP, (IPv4{10, 1, 2, 3}));
  // The own address was not edited: it went from the settings into the boxes and back unchanged.
  EXPECT_EQ(app.link.Settings().SelfIP, (IPv4{192, 168, 1, 5}));
  EXPECT_EQ(app.link.Settings().ComNumber, 2);
}

// --- Login dialog -----------------------------------------------------------------

TEST_F(DialogTest, RememberedPasswordStartsMaskedAndIsShownOnlyWhenAsked) {
  store->secrets[key(login::SecretKey)] = QStringLiteral("s3cret");
  // The stored preference asks for clear text, yet a password that comes from the store must still
  // start masked.
  app.settings.writeBool(key(login::KeySection), key(login::ShowPasswordKey), true);
  app.settings.writeString(key(login::KeySection), key(login::UserLoginKey), QStringLiteral("oper"));
  whenShown([](QWidget* w) {
    auto* f = qobject_cast<TPasswordForm*>(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Идентификация пользователя"));
    EXPECT_EQ(f->property("helpContext").toInt(), 37);
    EXPECT_EQ(f->LoginEdit->text(), QStringLiteral("oper"));
    EXPECT_EQ(f->PasswordEdit->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(f->PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(f->ShowBox->isChecked());
    EXPECT_TRUE(f->SaveBox->isChecked());
    QTest::mouseClick(f->ShowBox, Qt::LeftButton);
    EXPECT_EQ(f->PasswordEdit->echoMode(), QLineEdit::Normal);
    f->BitBtn1->click();
  });
  EXPECT_TRUE(Login(nullptr, app));
  EXPECT_TRUE(app.link.LoggedIn);
  EXPECT_EQ(app.link.LoginName, QStringLiteral("oper"));
  // The link gets the encoded password, while the secret store keeps the plain text as typed.
  EXPECT_EQ(app.link.LinkPassword, login::EncodePassword(QStringLiteral("s3cret")));
  // The default passed here is false, so true can come only from the file. The click on ShowBox
  // agrees with the stored preference and leaves it true.
  EXPECT_TRUE(app.settings.readBool(key(login::KeySection), key(login::ShowPasswordKey), false));
  EXPECT_EQ(secret(), QStringLiteral("s3cret"));
  // Reads the settings file as raw bytes: the remembered password belongs in the secret store and
  // must not appear here.
  QFile ini(app.settings.path());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("s3cret"));
}

TEST_F(DialogTest, ShowPreferenceAppliesToATypedPasswordAndSurvivesAMaskedStart) {
  app.settings.writeBool(key(login::KeySection), key(login::ShowPasswordKey), true);
  {
    // The form is filled without being run, which is enough to see its starting state while the
    // store is still empty.
    TPasswordForm f(app);
    f.fill(login::ReadLoginSettings(app.settings, *store, nullptr));
    EXPECT_TRUE(f.ShowBox->isChecked());  // nothing remembered: typed in clear as preferred
    EXPECT_EQ(f.PasswordEdit->echoMode(), QLineEdit::Normal);
  }
  store->secrets[key(login::SecretKey)] = QStringLiteral("s3cret");
  // OK is clicked with ShowBox untouched. If the form saved the unchecked box as it stands, the
  // preference would be lost at each start with a remembered password.
  whenShown([](QWidget* w) { qobject_cast<TPasswordForm*>(w)->BitBtn1->click(); });
  EXPECT_TRUE(Login(nullptr, app));
  // Masked at the start, but the user never said to stop showing passwords.
  EXPECT_TRUE(app.settings.readBool(key(login::KeySection), key(login::ShowPasswordKey), false));
}

TEST_F(DialogTest, UncheckingRememberForgetsAndCancelChangesNothing) {
  store->secrets[key(login::SecretKey)] = QStringLiteral("s3cret");
  // BitBtn2 cancels: no login takes place and the stored secret stays, which the second half needs
  // as its starting point.
  whenShown([](QWidget* w) { qobject_cast<TPasswordForm*>(w)->BitBtn2->click(); });
  EXPECT_FALSE(Login(nullptr, app));
  EXPECT_FALSE(app.link.LoggedIn);
  EXPECT_EQ(secret(), QStringLiteral("s3cret"));

  whenShown([](QWidget* w) {
    auto* f = qobject_cast<TPasswordForm*>(w);
    // SaveBox starts checked because a password is remembered, so one click clears it.
    QTest::mouseClick(f->SaveBox, Qt::LeftButton);
    f->BitBtn1->click();
  });
  EXPECT_TRUE(Login(nullptr, app));
  EXPECT_TRUE(store->secrets.isEmpty());
  // The default is true, so false proves that the choice was written and not just missing.
  EXPECT_FALSE(app.settings.readBool(key(login::KeySection), key(login::SavePasswordKey), true));
}

TEST_F(DialogTest, OkIsRefusedForLoginsTheControllerCouldNotMatch) {
  TPasswordForm f(app);
  f.fill(login::Entry{QStringLiteral("admin"), QString(), false, true, false});
  // The form must be on screen, since a refused OK is recognised by the form staying visible.
  f.show();
  // Each row spoils one thing: a login of 17 characters, a login with "=", the sign that splits
  // name and password in the key file, and a password of 17 characters.
  const std::pair<QString, QString> bad[] = {
      {QString(17, QLatin1Char('u')), QStringLiteral("p")},
      {QStringLiteral("ad=min"), QStringLiteral("p")},
      {QStringLiteral("admin"), QString(17, QLatin1Char('p'))},
  };
  for (const auto& [loginText, password] : bad) {
    // Clears the messages of the row before, so that exactly one error is counted per attempt.
    boxes.reset();
    f.LoginEdit->setText(loginText);
    f.PasswordEdit->setText(password);
    f.BitBtn1->click();
    EXPECT_EQ(boxes.errors().size(), 1) << loginText.toStdString();
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.result(), QDialog::Accepted);
  }
  EXPECT_FALSE(app.link.LoggedIn);
  // LoginEdit still holds "admin" from the last row, so a short password is all that is needed for
  // OK to be accepted.
  f.PasswordEdit->setText(QStringLiteral("p"));
  f.BitBtn1->click();
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(DialogTest, AddToFileWritesTheUserLineAndRefusesBadUsersBeforeAskingForAFile) {
  const QString path = dir.filePath(QStringLiteral("keys.ini"));
  QFile seed(path);
  ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
  // Two users with CRLF line ends: the expected result replaces the admin line where it stands and
  // keeps the guest line and the line ends byte for byte.
  seed.write("guest=abc\r\nadmin=OLD\r\n");
  seed.close();

  TPasswordForm f(app);
  f.fill(login::Entry{QStringLiteral("admin"), QString(), false, true, false});
  f.show();
  f.PasswordEdit->setText(QStringLiteral("a"));
  // Without this flag the test could not tell a written file from one that was written without
  // asking.
  bool asked = false;
  whenShown([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    asked = true;
    // selectFile leaves the name box alone while it has the focus: take the
    // focus away first, so the choice never depends on the dialog's activation.
    if (QWidget* focused = fd->focusWidget()) focused->clearFocus();
    fd->selectFile(path);
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own accept still runs.
    static_cast<QDialog*>(fd)->accept();
  });
  f.SavePassButton->click();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join(QLatin1Char('\n')).toStdString();
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("guest=abc\r\nadmin=Cb^\r\n"));
  written.close();

  // A bad user is refused at once: no file dialog, no write.
  f.LoginEdit->setText(QStringLiteral("ad=min"));
  f.SavePassButton->click();  // a file dialog here would block the test
  // The whole list is compared: it was empty after the good save, so this is the one message so
  // far.
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Имя пользователя не может содержать знак \"=\".")});
  f.LoginEdit->setText(QString());
  f.SavePassButton->click();
  EXPECT_EQ(boxes.errors().last(), QStringLiteral("Не задано имя пользователя."));
}

// --- About box ------------------------------------------------------------------------

TEST_F(DialogTest, AboutShowsNameAndTextAndClosesOnRightClick) {
  // The name label takes the application name, which is global to the process, so it has to be set
  // before the box is made.
  QCoreApplication::setApplicationName(QStringLiteral("Velto"));
  const QString info = QStringLiteral("Конфигуратор контроллера ВЕЛТО.\n\nВерсия 11.8.1");
  whenShown([&](QWidget* w) {
    auto* box = qobject_cast<TfAbout*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(box->LabelProgramName->text(), QStringLiteral("Velto"));
    EXPECT_TRUE(box->LabelProgramName->font().bold());
    EXPECT_EQ(box->LabelInfo->text(), info);
    EXPECT_EQ(box->Button1->text(), QStringLiteral("Закрыть"));
    box->Button1->click();
  });
  ShowAbout(nullptr, info);

  TfAbout box;
  box.show();
  // The click goes to the label, not to the box itself, so this also covers right clicks that land
  // on a child widget.
  QTest::mouseClick(box.LabelInfo, Qt::RightButton);
  EXPECT_EQ(box.result(), TfAbout::RightClickResult);
  EXPECT_FALSE(box.isVisible());
}
