// The time-synchronisation port: its group, loading, and the default server setting.
#include "local_ports_fixture.h"
#include "platform/inifile.h"

namespace {

// These tests save the time port, load its bytes into another port and check the fields one by
// one. They also check how the default server is read from the settings and reaches a new port
// through its registration.
class GpsPort : public LocalPortsTest {};

constexpr uint32_t ip4(int a, int b, int c, int d) {
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

}  // namespace

TEST_F(GpsPort, NewPortSavesItsDefaultsInOrder) {
  TPortGPS* p = add<TPortGPS>(120);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Node->text(), QStringLiteral("2_Порт установки времени"));
  EXPECT_EQ(p->Node->imageIndex(), 17);
  // The period is kept in milliseconds: 3600000 is 60 minutes.
  EXPECT_EQ(save(*p), group(120, {field(48, {1}), field(1, {2}), field(120, u16le(123)), field(31, u32le(3600000)),
                                  field(27, {0}), field(49, {0x00, 0x23, 0xEF, 0xD8}), field(24, {3})}));
  // Several may exist.
  EXPECT_TRUE(menuEnabled(120));
  EXPECT_NE(add<TPortGPS>(120), nullptr);
}

TEST_F(GpsPort, FieldsTravelThroughTheImage) {
  TPortGPS* p = add<TPortGPS>(120);
  p->Number = 5;
  p->ServerAddress = ip4(192, 168, 1, 10);
  // 65535 × 60000 = 3932100000, which fits 32 bits only without a sign.
  p->TimeSyncPeriod = 65535u * TPortGPS::MsPerMinute;
  p->Protocol = 1;
  p->UdpPort = TPortGPS::NmeaPort;
  p->TimeZone = 24;
  const Bytes bytes = save(*p);
  const Bytes server = field(49, {10, 1, 168, 192});
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), server.begin(), server.end()), bytes.end());

  // Loaded into a second port, so the values cannot be left over from the first.
  TPortGPS* q = add<TPortGPS>(120);
  loadBytes(*q, bytes);
  EXPECT_EQ(q->Node->text(), QStringLiteral("5_Порт установки времени"));
  EXPECT_EQ(q->ServerAddress, ip4(192, 168, 1, 10));
  EXPECT_EQ(q->TimeSyncPeriod, 3932100000u);
  EXPECT_EQ(q->Protocol, 1);
  EXPECT_EQ(q->UdpPort, 10110);
  EXPECT_EQ(q->TimeZone, 24);

  // Absent fields keep their values; a newer version reads nothing.
  loadCrafted(*q, 120, [](TConfig& c) { c.Write<uint8_t>(24, 2); });
  EXPECT_EQ(q->TimeZone, 2);
  EXPECT_EQ(q->UdpPort, 10110);
  loadCrafted(*q, 120, [](TConfig& c) { c.Write<uint8_t>(24, 7); }, 2);
  EXPECT_EQ(q->TimeZone, 2);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия установки времени")});
}

TEST_F(GpsPort, DefaultServerComesFromTheSettings) {
  struct Case {
    const char* ini;
    uint32_t expected;
  };
  // Names match without regard to case and blanks around the value are ignored. Anything but four
  // numbers up to 255 gives the built-in server: a host name, 256, two parts or no entry.
  for (const Case& c : {Case{"[GPS]\r\nSntpServer=10.0.0.5\r\n", ip4(10, 0, 0, 5)},
                        Case{"[gps]\r\nsntpserver= 192.168.0.1 \r\n", ip4(192, 168, 0, 1)},
                        Case{"[GPS]\r\nSntpServer=time.example.org\r\n", TPortGPS::BuiltInServer},
                        Case{"[GPS]\r\nSntpServer=10.0.0.256\r\n", TPortGPS::BuiltInServer},
                        Case{"[GPS]\r\nSntpServer=10.5\r\n", TPortGPS::BuiltInServer},
                        Case{"", TPortGPS::BuiltInServer}}) {
    IniFile settings;
    settings.loadData(c.ini);
    EXPECT_EQ(DefaultTimeServer(&settings), c.expected) << c.ini;
  }
  IniFile settings;
  settings.loadData("[GPS]\r\nSntpServer=10.1.2.3\r\n");
  // The settings take effect through registration, so the port is added after it.
  RegisterPortGPS(registry, &settings);
  EXPECT_EQ(add<TPortGPS>(120)->ServerAddress, ip4(10, 1, 2, 3));
}
