// Sums, CRC, status texts, addresses, the COM device map and the ARP request.
#include "link/crc32.h"
#include "link/frame.h"
#include "link/ipaddr.h"
#include "link/link_settings.h"
#include "link/status_text.h"
#include "link/udp_transport.h"
#include "platform/arp.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <sys/socket.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <zlib.h>

// Checks the link layer's helper functions against fixed values, without opening a port or socket:
// frame sums and lengths, CRC, error texts, IPv4 text, settings, the filter for UDP replies and
// the bytes of a netlink request. A frame starts with a count byte N, followed by N bytes and
// their sum. The sum leaves out N itself, so {1, 0xA2} gives 0xA2. The tests share no state and
// can run in any order.
TEST(FrameSum, SumsBytesOneToN) {
  const uint8_t empty[] = {0, 0};
  EXPECT_EQ(FrameSum(empty), 0);
  const uint8_t identify[] = {1, 0xA2, 0};
  EXPECT_EQ(FrameSum(identify), 0xA2);
  const uint8_t wraps[] = {3, 0xFF, 0x02, 0x10, 0};  // 0x111 keeps its low byte
  EXPECT_EQ(FrameSum(wraps), 0x11);
}

TEST(ReplyLength, MustMatchNAndFitTheBuffer) {
  // A whole reply is N + 2 bytes long: the count, N bytes and the sum.
  EXPECT_TRUE(ReplyLengthMatches(3, 1));
  EXPECT_FALSE(ReplyLengthMatches(1, 5));    // the N byte alone
  EXPECT_FALSE(ReplyLengthMatches(4, 1));    // a byte run on
  // 254 + 2 fills a buffer of 256 bytes exactly, so this is the largest N that passes.
  EXPECT_TRUE(ReplyLengthMatches(256, 254));
  EXPECT_FALSE(ReplyLengthMatches(257, 255));  // its sum byte would lie behind the buffer
  EXPECT_FALSE(ReplyLengthMatches(256, 255));
}

TEST(Crc32, IsJamcrcAndComplementsZlib) {
  const QByteArray check("123456789");
  // JAMCRC is the usual CRC-32 without the final inversion, so it is the bitwise complement of
  // zlib's result, as the next check shows.
  EXPECT_EQ(CalcCrc32(check.size(), check.constData()), 0x340BC6D9u);
  EXPECT_EQ(CalcCrc32(check.size(), check.constData()),
            ~uint32_t(crc32(0, reinterpret_cast<const Bytef*>(check.constData()), uInt(check.size()))));
  // No data leaves the start value, all bits set. A negative length counts as no data.
  EXPECT_EQ(CalcCrc32(0, check.constData()), 0xFFFFFFFFu);
  EXPECT_EQ(CalcCrc32(-5, check.constData()), 0xFFFFFFFFu);
  EXPECT_EQ(CrcOfString(QStringLiteral("admin=xyz")), 0xF3592965u);
}

TEST(Crc32, CyrillicGoesThroughCodePage1251) {
  const char bytes[] = "\xC0\xE4\xEC\xE8\xED";  // "Админ" in code page 1251
  // The code page gives one byte per letter, so five letters make 5 bytes. UTF-8 would make ten
  // and a different sum.
  EXPECT_EQ(CrcOfString(QStringLiteral("Админ")), CalcCrc32(5, bytes));
}

TEST(LinkErrorText, PlainCodes) {
  // Codes without a text of their own fall back to the decimal number. 1023 lies just below 0x400
  // and 0x800 does not have that bit, so neither is read as a file system error.
  const std::pair<uint16_t, const char*> table[] = {
      {2, "Файл не найден."},       {3, "Путь не найден."},      {4, "Много открытых файлов."},
      {5, "Ошибка доступа."},       {8, "Недостаточно памяти."}, {18, "Конец списка файлов."},
      {1234, "Не верный пароль."},  {0, "Код ошибки 0"},         {7, "Код ошибки 7"},
      {1023, "Код ошибки 1023"},    {0x800, "Код ошибки 2048"},
  };
  for (const auto& [code, text] : table) EXPECT_EQ(LinkErrorText(code), QString::fromUtf8(text)) << code;
}

TEST(LinkErrorText, FileSystemErrors) {
  // The low 5 bits hold the code and the bits above them the stage. Stage 33 with code 9 gives
  // 0x429. For the stages from 32 to 63 the 0x400 bit is already part of the shifted stage.
  auto fs = [](int stage, int code) { return uint16_t(0x400 | stage << 5 | code); };
  // 0x04A0 splits into stage 37 and code 0. The minus sign is fixed text before the number, which
  // is why zero shows as -0.
  EXPECT_EQ(LinkErrorText(0x04A0), QStringLiteral("\r\nНет прав доступа.\r\nКод ошибки -0\r\n"));
  EXPECT_EQ(LinkErrorText(fs(33, 9)), QStringLiteral("\r\nОшибка открытия файла для чтения.\r\nКод ошибки -9\r\nFILE_NOT_FOUND"));
  EXPECT_EQ(LinkErrorText(fs(43, 30)),
            QStringLiteral("\r\nОшибка переименования записанного файла.\r\nКод ошибки -30\r\nWRITE_PROTECTION"));
  // A stage without a text and a code without a name leave their lines empty.
  EXPECT_EQ(LinkErrorText(fs(50, 31)), QStringLiteral("\r\n\r\nКод ошибки -31\r\n"));

  const std::pair<int, const char*> stages[] = {
      {33, "Ошибка открытия файла для чтения."},  {34, "Ошибка чтения сегмента файла."},
      {35, "Ошибка номера сегмента."},             {36, "Нет прав на запись файла паролей."},
      {37, "Нет прав доступа."},                   {38, "Ошибка открытия файла для записи."},
      {39, "Ошибка записи сегмента."},             {40, "Ошибка номера сегмента."},
      {41, "Ошибка удаления временного файла."},   {42, "Ошибка удаления старой версии файла."},
      {43, "Ошибка переименования записанного файла."},
  };
  // Only the first line is compared, as the code line is covered by the next table. Stages 35 and
  // 40 share one text.
  for (const auto& [stage, text] : stages)
    EXPECT_TRUE(LinkErrorText(fs(stage, 0)).startsWith(QStringLiteral("\r\n") + QString::fromUtf8(text) + "\r\n"))
        << stage;

  const std::pair<int, const char*> names[] = {
      {2, "PARAM_ERROR"},       {3, "INVALID_FILENAME"},        {4, "DRIVE_NOT_FOUND"},
      {5, "TOO_MANY_FILES"},    {7, "WRONG_MEDIA"},             {8, "INVALID_FILE_SYSTEM"},
      {9, "FILE_NOT_FOUND"},    {10, "INVALID_FILE_HANDLE"},    {13, "CORRUPTED_PARTITION_TABLE"},
      {15, "INVALID_FILE_POS"}, {16, "ACCESS_DENIED"},          {17, "STRING_BUFFER_TOO_SMALL"},
      {18, "GENERAL_FAILURE"},  {19, "PATH_NOT_FOUND"},         {20, "FAT_ALLOC_ERROR"},
      {21, "ROOT_DIR_FULL"},    {22, "DISK_FULL"},              {23, "TIMEOUT"},
      {24, "BAD_SECTOR"},       {25, "DATA_ERROR"},             {27, "SECTOR_NOT_FOUND"},
      {29, "DRIVE_NOT_READY"},  {30, "WRITE_PROTECTION"},
  };
  for (const auto& [code, name] : names)
    EXPECT_EQ(LinkErrorText(fs(34, code)),
              QStringLiteral("\r\nОшибка чтения сегмента файла.\r\nКод ошибки -%1\r\n").arg(code) + name);
  // Codes without a name still show their number, and nothing follows the line break.
  for (int code : {0, 1, 6, 11, 12, 14, 26, 28, 31})
    EXPECT_TRUE(LinkErrorText(fs(34, code)).endsWith(QStringLiteral("-%1\r\n").arg(code))) << code;
}

TEST(IPAddr, ParsesDottedText) {
  const std::pair<const char*, IPv4> table[] = {
      {"192.168.1.10", {192, 168, 1, 10}},
      {" 10 . 0 .0. 7 ", {10, 0, 0, 7}},
      {"00.00.00.00", {0, 0, 0, 0}},
      {"255.255.255.255", {255, 255, 255, 255}},
      {"300.1.2.3", {44, 1, 2, 3}},  // old settings: the low 8 bits, as they always read
      {"1.2.3.256", {1, 2, 3, 0}},
      {"1.2.3", {}},
      {"1.2.3.4.5", {}},  // the rest after the third dot is not a number
      {"a.b.c.d", {}},
      {"", {}},
      {"1..2.3", {}},
  };
  for (const auto& [text, ip] : table) EXPECT_EQ(StrToIPAddr(QString::fromLatin1(text)), ip) << text;
  EXPECT_EQ(IPAddrToStr({192, 168, 0, 5}), QStringLiteral("192.168.0.5"));
  EXPECT_EQ(IPAddrToStr({}), QStringLiteral("0.0.0.0"));
}

TEST(LinkSettings, ComDevicesDefaultToTtySAndComeFromTheIniFile) {
  LinkSettings s;
  // COM ports count from 1 and ttyS devices from 0, so COM8 is ttyS7.
  EXPECT_EQ(s.ComDevice(1), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(s.ComDevice(8), QStringLiteral("/dev/ttyS7"));
  IniFile ini;
  // Of these three entries one is stored: COM3 has no value and falls back to ttyS2, and COM9 is
  // not taken up.
  ini.loadData("[ComDevices]\r\nCOM2=/dev/ttyUSB0\r\nCOM3=\r\nCOM9=/dev/ttyUSB9\r\n");
  s.ComDevices = ReadComDevices(ini);
  EXPECT_EQ(s.ComDevices.size(), 1);
  EXPECT_EQ(s.ComDevice(2), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(s.ComDevice(3), QStringLiteral("/dev/ttyS2"));
  EXPECT_EQ(s.UdpReplyTimeout, 2000);
  EXPECT_EQ(s.ComTimeouts.ReadInterval, 20);
  // Total time allowed for reading the longest reply: the time per byte times ReplyMax, plus the
  // constant part.
  EXPECT_EQ(s.ComTimeouts.ReadTotalMultiplier * LinkSettings::ReplyMax + s.ComTimeouts.ReadTotalConstant, 2500);
  EXPECT_EQ(s.LocalPort, 208);
  EXPECT_EQ(s.RemotePort, 208);
}

TEST(ReplySender, OnlyTheControllerUnlessBroadcast) {
  // The arguments are the address and port the request went to, then our own, then the sender's. A
  // request to one controller needs both its address and port to match.
  const IPv4 self{10, 0, 0, 1}, rtu{10, 0, 0, 9}, other{10, 0, 0, 5};
  EXPECT_TRUE(AcceptReplySender(rtu, 208, self, 208, rtu, 208));
  EXPECT_FALSE(AcceptReplySender(rtu, 208, self, 208, other, 208));
  EXPECT_FALSE(AcceptReplySender(rtu, 208, self, 208, rtu, 209));
  EXPECT_TRUE(AcceptReplySender(BroadcastIP, 208, self, 208, other, 208));
  // After a broadcast the answering controller is not known beforehand, so another address and
  // even another port are accepted.
  EXPECT_TRUE(AcceptReplySender(BroadcastIP, 208, self, 208, other, 4000));
  EXPECT_FALSE(AcceptReplySender(BroadcastIP, 208, self, 208, self, 208));  // our own request
}

TEST(Arp, DeleteNeighbourRequestLayout) {
  const QByteArray req = arp::DeleteNeighbourRequest(3, {192, 168, 1, 20}, 7);
  // The message is the netlink header with an ndmsg, then one attribute with the 4 address bytes,
  // padding included.
  ASSERT_EQ(req.size(), int(NLMSG_LENGTH(sizeof(ndmsg)) + RTA_SPACE(4)));
  const auto* h = reinterpret_cast<const nlmsghdr*>(req.constData());
  EXPECT_EQ(h->nlmsg_len, uint32_t(req.size()));
  EXPECT_EQ(h->nlmsg_type, RTM_DELNEIGH);
  EXPECT_EQ(h->nlmsg_flags, NLM_F_REQUEST);
  EXPECT_EQ(h->nlmsg_seq, 7u);
  const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
  EXPECT_EQ(nd->ndm_family, AF_INET);
  // The first argument is the interface index, and the last one, 7, comes back as the sequence
  // number.
  EXPECT_EQ(nd->ndm_ifindex, 3);
  const auto* rta = reinterpret_cast<const rtattr*>(req.constData() + NLMSG_LENGTH(sizeof(ndmsg)));
  EXPECT_EQ(rta->rta_type, NDA_DST);
  // The length counts the attribute's own 4-byte header as well as the address, so it is 8.
  EXPECT_EQ(rta->rta_len, RTA_LENGTH(4));
  EXPECT_EQ(QByteArray(static_cast<const char*>(RTA_DATA(rta)), 4), QByteArray("\xC0\xA8\x01\x14", 4));
}
