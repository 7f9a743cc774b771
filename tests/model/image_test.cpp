#include "model/image.h"

#include "model/context.h"
#include "model/item.h"
#include "platform/codec.h"
#include "support/recording_boxes.h"
#include "support/sample_root.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString ChecksumError = QStringLiteral("Ошибка контрольной суммы FLASH");
const QString TypeError = QStringLiteral("Ошибка типа контроллера");
const QString DamagedError = QStringLiteral("Записи конфигурации повреждены. Загрузка отменена.");
// The stored size is formatted as unsigned, so 0xFFFFFFF0 appears as 4294967280 and not as -16.
QString SizeError(uint32_t stored, int read) {
  return QStringLiteral("Ошибка размера образа: в заголовке %1 байт, прочитано %2 байт").arg(stored).arg(read);
}
QString OffsetError(uint32_t offset, int size) {
  return QStringLiteral("Ошибка заголовка образа: начало записей %1 вне образа размером %2 байт").arg(offset).arg(size);
}

// The members are public because the Rejection lambdas, which are not members, spoil the image
// through an Image reference. Their order matters: ctx takes the driver and root takes ctx.
class Image : public ::testing::Test {
public:
  RecordingBoxes driver;
  ModelContext ctx{&driver};
  SampleRoot root{ctx};
  QDateTime when{QDate(2025, 3, 7), QTime(9, 5, 3)};
  // Reads the member when at each call, so a test can change the time between two builds.
  image::Clock clock = [this] { return when; };

  uint8_t* b() { return ctx.image.data(); }
  QByteArray at(int offset, int n) { return QByteArray(reinterpret_cast<const char*>(b()) + offset, n); }
  // memcpy reads the number from any offset without alignment trouble.
  uint32_t u32(int offset) {
    uint32_t v;
    std::memcpy(&v, b() + offset, 4);
    return v;
  }
  void setU32(int offset, uint32_t v) { std::memcpy(b() + offset, &v, 4); }
  // The sum computed independently of the code under test.
  uint16_t storedSum(int size) { return uint16_t(b()[size - 2] | b()[size - 1] << 8); }
  // Adds every byte except the last two, which hold the sum, and keeps the low 16 bits.
  uint16_t plainSum(int size) {
    unsigned s = 0;
    for (int i = 0; i < size - 2; ++i) s = (s + b()[i]) & 0xFFFF;
    return uint16_t(s);
  }
  // Stores the sum low byte first in the last two bytes of an image of this size. It must follow
  // all other changes, because the header is summed too.
  void fixSum(int size) {
    const uint16_t s = plainSum(size);
    b()[size - 2] = uint8_t(s);
    b()[size - 1] = uint8_t(s >> 8);
  }

  bool build(const QString& name = QStringLiteral("Vel3307.cfg")) { return BuildImage(ctx, root, name, clock); }
  // The number of bytes read is passed separately from ctx.ConfigImageSize, so a test can pretend
  // that a read fell short while the buffer still holds a whole image.
  bool parse(int bytesRead) { return ParseImage(ctx, root, bytesRead, QStringLiteral("Vel3307.cfg")); }

  // Each port lists its group tag, number, version, name, data bytes and strings. The middle one
  // has empty lists, so records without them are covered as well.
  void sampleConfig() {
    root.processorValue = 0x1234;
    root.ports = {
        {101, 2, 1, QStringLiteral("Порт МЭК"), {1, 2, 3}, {QStringLiteral("ТС1"), QStringLiteral("ТС2")}},
        {115, 3, 1, QStringLiteral("Modbus"), {}, {}},
        {118, 4, 1, QStringLiteral("Счётчики"), {9, 8, 7, 6}, {QStringLiteral("ТИ.1")}},
    };
  }
  // Processor data sized so that the records end exactly at `end`.
  void recordsEndAt(int end) {
    // Builds once with 100 data bytes, then corrects the count by the distance to the wanted end,
    // as one more data byte moves the end by one. If 100 bytes ended at 300, an end of 280 would
    // need 80. The caller still has to build again.
    root.ports.clear();
    root.processorData.assign(100, 0xA5);
    ASSERT_TRUE(build());
    const int data = 100 + end - root.recordsEnd;
    ASSERT_GT(data, 0);
    root.processorData.assign(size_t(data), 0xA5);
  }
  std::vector<uint8_t> snapshot() { return {b(), b() + ctx.ConfigImageSize}; }
};

// --- building -----------------------------------------------------------------

class HeaderForType : public Image, public ::testing::WithParamInterface<uint8_t> {};

// Checks the header field by field for one controller type. The clock is fixed at 7 March 2025,
// 09:05:03, so single-digit parts must show their leading zeros.
TEST_P(HeaderForType, HeaderBytesAreExact) {
  sampleConfig();
  root.type = GetParam();
  std::memset(b(), 0x5A, 4096);  // leftovers of an earlier image must not show through
  ASSERT_TRUE(build());
  const int size = ctx.ConfigImageSize;
  EXPECT_FALSE(ctx.SaveAborted);
  EXPECT_TRUE(driver.errors().isEmpty());
  EXPECT_EQ(at(0x00, 14), QByteArray("Sign:Velto    "));
  EXPECT_EQ(b()[0x0E], 1);
  EXPECT_EQ(b()[0x0F], GetParam());
  // The size appears twice: here as text padded with spaces to seven characters, and at 0x1C as a
  // binary number.
  EXPECT_EQ(at(0x10, 12), QByteArray("Size:") + QByteArray::number(size).leftJustified(7, ' '));
  EXPECT_EQ(u32(0x1C), uint32_t(size));
  EXPECT_EQ(at(0x20, 16), QByteArray("File:Vel3307.cfg"));
  EXPECT_EQ(at(0x30, 16), QByteArray("Date:07.03.2025 "));
  EXPECT_EQ(at(0x40, 16), QByteArray("Time:09:05:03   "));
  EXPECT_EQ(at(0x50, 12), QByteArray("Data:       "));
  // The offset of the first record, which ParseImage reads back and checks.
  EXPECT_EQ(u32(0x5C), 0x90u);
  EXPECT_EQ(at(0x60, 32), QByteArray(32, '\0'));
  EXPECT_EQ(at(0x80, 16), QByteArray("** ConfigData **"));
  // The length is given explicitly because the expected bytes contain zeros, where a plain C
  // string would end.
  EXPECT_EQ(at(0x90, 4), QByteArray("\xF1\xFF\x00\x00", 4));  // the processor's group comes first
  EXPECT_EQ(size % 16, 0);
  // The gap between the last record and the sum must be zero, since a zero marker ends the record
  // walk without damage.
  EXPECT_EQ(at(root.recordsEnd, size - 2 - root.recordsEnd), QByteArray(size - 2 - root.recordsEnd, '\0'));
  EXPECT_EQ(storedSum(size), plainSum(size));
}

INSTANTIATE_TEST_SUITE_P(Types, HeaderForType, ::testing::Values(18, 21, 25));

// Even with no records at all the size would be 176: the header's 144 bytes plus 32.
TEST_F(Image, EmptyConfigurationIsAlignedAndSummed) {
  ASSERT_TRUE(build());
  const int size = ctx.ConfigImageSize;
  EXPECT_EQ(size % 16, 0);
  EXPECT_GE(size, 0x90 + 32);
  EXPECT_EQ(storedSum(size), plainSum(size));
}

// 280 rounds down to 272, and 32 more give 304, a three-digit size that leaves four spaces in the
// text field.
TEST_F(Image, SizeTextOfA304ByteImage) {
  recordsEndAt(280);
  ASSERT_TRUE(build());
  ASSERT_EQ(ctx.ConfigImageSize, 304);
  EXPECT_EQ(at(0x10, 12), QByteArray("Size:304    "));
  EXPECT_EQ(u32(0x1C), 304u);
}

// Where the records end and the image size that must follow from it.
struct PaddingCase {
  int recordsEnd;
  int size;
  friend void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.recordsEnd << " -> " << c.size; }
};

class Padding : public Image, public ::testing::WithParamInterface<PaddingCase> {};

// The size is the end rounded down to a multiple of 16, plus 32. An end of 415 gives 400 + 32 =
// 432, and 416 gives 448, so the sum has room behind the records in each case.
TEST_P(Padding, RecordsArePaddedToTheNextMultipleOf16) {
  recordsEndAt(GetParam().recordsEnd);
  ASSERT_TRUE(build());
  // Confirms that recordsEndAt hit its target, without which the size below would prove nothing.
  ASSERT_EQ(root.recordsEnd, GetParam().recordsEnd);
  EXPECT_EQ(ctx.ConfigImageSize, GetParam().size);
}

// Records ending on a multiple of 16 get a full 16 bytes of padding: 32 bytes in all.
INSTANTIATE_TEST_SUITE_P(Ends, Padding,
                         ::testing::Values(PaddingCase{400, 432}, PaddingCase{401, 432}, PaddingCase{415, 432},
                                           PaddingCase{416, 448}));

// A file name as passed to the build and the 16 header bytes expected for it.
struct FileFieldCase {
  const char* what;
  QString name;
  QByteArray field;
  friend void PrintTo(const FileFieldCase& c, std::ostream* os) { *os << c.what; }
};

class FileField : public Image, public ::testing::WithParamInterface<FileFieldCase> {};

// The label File: takes 5 of the 16 bytes, which leaves 11 for the name; shorter names are padded
// with spaces. Cyrillic letters take one byte each in CP1251, so the cut falls between letters.
// Folders are dropped for both kinds of slash.
TEST_P(FileField, HoldsTheFirstElevenCharactersOfTheName) {
  ASSERT_TRUE(build(GetParam().name));
  EXPECT_EQ(at(0x20, 16), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileField,
    ::testing::Values(
        FileFieldCase{"Five", QStringLiteral("a.cfg"), "File:a.cfg      "},
        FileFieldCase{"Eleven", QStringLiteral("Vel3307.cfg"), "File:Vel3307.cfg"},
        FileFieldCase{"TwentyCyrillic", QStringLiteral("ПодстанцияСевер2.cfg"),
                      "File:" + cp1251::encode(QStringLiteral("ПодстанцияС"))},
        FileFieldCase{"WindowsFolder", QStringLiteral("C:\\Конфиги\\x.cfg"), "File:x.cfg      "},
        FileFieldCase{"UnixFolder", QStringLiteral("/home/u/cfg/y.cfg"), "File:y.cfg      "}),
    [](const auto& info) { return std::string(info.param.what); });

// A path that ends in a slash has no file name, so it falls back to the second argument just as an
// empty path does.
TEST_F(Image, HeaderNameIsTheDiskFileElseTheControllerFile) {
  EXPECT_EQ(HeaderFileName(QStringLiteral("/cfg/st5.cfg"), QStringLiteral("Vel3307.cfg")), QStringLiteral("st5.cfg"));
  EXPECT_EQ(HeaderFileName(QStringLiteral("/cfg/"), QStringLiteral("VeltoPM.cfg")), QStringLiteral("VeltoPM.cfg"));
  EXPECT_EQ(HeaderFileName(QString(), QStringLiteral("Vel3307.cfg")), QStringLiteral("Vel3307.cfg"));
}

// Edits in the open frame reach the item through ReadFrame, so a build that did not call it would
// save old values. The counter also shows that it runs just once.
TEST_F(Image, BuildReadsBackTheOpenFrameFirst) {
  struct Edited : TItem {
    using TItem::TItem;
    int reads = 0;
    void ReadFrame() override { ++reads; }
  } item(ctx, nullptr);
  ctx.CurrentItem = &item;
  ASSERT_TRUE(build());
  EXPECT_EQ(item.reads, 1);
}

// The last argument chooses the mode: 1 stores the sum in the last two bytes, 0 compares it with
// them. The size includes those two bytes, so 300 bytes sum 298.
TEST_F(Image, CheckSumOfAKnownBuffer) {
  std::vector<uint8_t> buf(300, 0xFF);
  // 298 * 0xFF = 75990 wraps to 0x28D6.
  EXPECT_EQ(SumBytes(buf.data(), 298), 0x28D6);
  EXPECT_TRUE(CalcCheckSum(buf.data(), 300, 1));
  EXPECT_EQ(buf[298], 0xD6);
  EXPECT_EQ(buf[299], 0x28);
  EXPECT_TRUE(CalcCheckSum(buf.data(), 300, 0));
  // Lowers the true sum by one while the stored one stays.
  buf[10] = 0xFE;
  EXPECT_FALSE(CalcCheckSum(buf.data(), 300, 0));
  // Too short to hold a sum: nothing is written, nothing passes.
  uint8_t two[2] = {7, 7};
  EXPECT_FALSE(CalcCheckSum(two, 2, 1));
  EXPECT_FALSE(CalcCheckSum(two, 2, 0));
  EXPECT_EQ(two[0], 7);
}

// A failed build must not leave a size behind, because WriteImageFile would then save a half-built
// image. The second message comes from the refused write, and the good file on disk keeps its
// contents.
TEST_F(Image, AbortedBuildLeavesNoImageToWrite) {
  sampleConfig();
  ASSERT_TRUE(build());
  ASSERT_GT(ctx.ConfigImageSize, 0);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("good.cfg"));
  ASSERT_TRUE(WriteImageFile(ctx, path));
  const QByteArray good = at(0, ctx.ConfigImageSize);

  root.abortSave = true;
  EXPECT_FALSE(build());
  EXPECT_TRUE(ctx.SaveAborted);
  EXPECT_EQ(ctx.ConfigImageSize, 0);
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Сохранение прервано.")});

  EXPECT_FALSE(WriteImageFile(ctx, path));
  EXPECT_EQ(driver.errors().size(), 2);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), good);
}

// The limit applies to the end of the records, with padding and sum still to come, so that the
// whole image takes at most 1048576 bytes.
TEST_F(Image, LargestImageFitsAndOneByteMoreAbortsTheBuild) {
  recordsEndAt(image::RecordsLimit);
  ASSERT_TRUE(build());
  EXPECT_EQ(ctx.ConfigImageSize, 1048576);
  EXPECT_EQ(storedSum(1048576), plainSum(1048576));
  // It also loads back whole.
  const auto saved = root.processorData;
  // Emptied so that the comparison below can succeed only with data that came from the image.
  root.processorData.clear();
  ASSERT_TRUE(parse(1048576));
  EXPECT_EQ(root.processorData, saved);

  // One byte past the limit. A single message must give both the reason and the fact that saving
  // stopped.
  root.processorData.push_back(0);
  EXPECT_FALSE(build());
  EXPECT_TRUE(ctx.SaveAborted);
  EXPECT_EQ(ctx.ConfigImageSize, 0);
  ASSERT_EQ(driver.errors().size(), 1);
  EXPECT_TRUE(driver.errors().front().contains(QStringLiteral("не помещается"))) << driver.errors().front().toStdString();
  EXPECT_TRUE(driver.errors().front().endsWith(QStringLiteral("Сохранение прервано.")));
}

// --- parsing ------------------------------------------------------------------

TEST_F(Image, BuildParseBuildGivesTheSameBytesButDateTimeAndSum) {
  sampleConfig();
  root.type = 21;
  ASSERT_TRUE(build(QStringLiteral("st.cfg")));
  const auto first = snapshot();
  const auto ports = root.ports;

  root.type = 18;
  root.ports.clear();
  ASSERT_TRUE(parse(int(first.size())));
  EXPECT_TRUE(driver.errors().isEmpty());
  EXPECT_EQ(driver.beeps, 1);
  // The order matters: the old tree and values are cleared and the new type is set up before the
  // records are loaded, otherwise a reset would wipe what was just read.
  EXPECT_EQ(root.calls, (std::vector<std::string>{"ResetTree", "SetDefaults", "ResetForType", "LoadConfig"}));
  EXPECT_EQ(root.type, 21);
  EXPECT_EQ(root.processorValue, 0x1234);
  EXPECT_EQ(root.ports, ports);

  when = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
  ASSERT_TRUE(build(QStringLiteral("st.cfg")));
  auto second = snapshot();
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(at(0x30, 16), QByteArray("Date:31.12.2026 "));
  EXPECT_EQ(at(0x40, 16), QByteArray("Time:23:59:58   "));
  // Blanks the date and time lines, 0x30 to 0x4F, and the sum, which changes along with them.
  // Other bytes must match, the file name included, since both builds get the same one.
  auto mask = [](std::vector<uint8_t> v) {
    std::fill(v.begin() + 0x30, v.begin() + 0x50, 0);
    v[v.size() - 1] = v[v.size() - 2] = 0;
    return v;
  };
  EXPECT_EQ(mask(second), mask(first));
}

TEST_F(Image, OldSignatureLoadsLikeTheWrittenOne) {
  sampleConfig();
  ASSERT_TRUE(build());
  std::memcpy(b(), "Sign:Velto3307", 14);
  // The signature is part of the summed bytes, so without this the image would fail on the sum
  // instead.
  fixSum(ctx.ConfigImageSize);
  root.ports.clear();
  ASSERT_TRUE(parse(ctx.ConfigImageSize));
  EXPECT_EQ(root.ports.size(), 3u);
}

// One way to spoil an image, with the exact message it must cause.
struct Rejection {
  const char* what;
  // Spoils the built image of `size` bytes; returns the number of bytes "read".
  std::function<int(Image&, int size)> spoil;
  // The message, from the size of the image as built.
  std::function<QString(int size)> message;
  friend void PrintTo(const Rejection& r, std::ostream* os) { *os << r.what; }
};

class Rejected : public Image, public ::testing::WithParamInterface<Rejection> {};

// The checks must finish before the root is touched, so a bad image costs the user nothing. An
// empty call list shows that not even the first reset ran.
TEST_P(Rejected, NothingOfTheCurrentConfigurationChanges) {
  sampleConfig();
  ASSERT_TRUE(build());
  const int read = GetParam().spoil(*this, ctx.ConfigImageSize);
  // What is being edited now, and must survive a bad image.
  root.type = 25;
  root.processorValue = 7;
  root.ports = {{120, 5, 1, QStringLiteral("Текущий"), {1}, {}}};
  const auto ports = root.ports;

  EXPECT_FALSE(parse(read));
  // The size is taken after parsing, so this also relies on a rejected image leaving
  // ctx.ConfigImageSize as it was.
  EXPECT_EQ(driver.errors(), QStringList{GetParam().message(ctx.ConfigImageSize)});
  EXPECT_TRUE(root.calls.empty());
  EXPECT_EQ(root.type, 25);
  EXPECT_EQ(root.processorValue, 7);
  EXPECT_EQ(root.ports, ports);
}

const QString SignatureStart = QStringLiteral("Ошибка сигнатуры файла \"Vel3307.cfg\"\r\n");

INSTANTIATE_TEST_SUITE_P(
    Checks, Rejected,
    ::testing::Values(
        Rejection{"BadSignature",
                  [](Image& t, int size) {
                    t.b()[5] = 'v';
                    return size;
                  },
                  [](int) { return SignatureStart + QStringLiteral("Sign:velto    "); }},
        Rejection{"NothingRead", [](Image&, int) { return 0; }, [](int) { return SignatureStart; }},
        Rejection{"ShorterThanTheSignature", [](Image&, int) { return 9; },
                  [](int) { return SignatureStart + "Sign:Velt"; }},
        // The type is checked before the sum, so a spoiled type gets its own message.
        Rejection{"UnsupportedType",
                  [](Image& t, int size) {
                    t.b()[0x0F] = 19;
                    return size;
                  },
                  [](int) { return TypeError; }},
        // A file that ends before the type byte is cut short, whatever its type.
        Rejection{"OnlyTheSignatureRead", [](Image&, int) { return 14; },
                  [](int) { return QStringLiteral("Ошибка размера образа: заголовок неполон (прочитано 14 байт)"); }},
        Rejection{"NoTypeByteRead", [](Image&, int) { return 15; },
                  [](int) { return QStringLiteral("Ошибка размера образа: заголовок неполон (прочитано 15 байт)"); }},
        Rejection{"RecordByteChanged",
                  [](Image& t, int size) {
                    t.b()[0x95] ^= 1;
                    return size;
                  },
                  [](int) { return ChecksumError; }},
        Rejection{"DateByteChanged",
                  [](Image& t, int size) {
                    t.b()[0x31] ^= 0x40;
                    return size;
                  },
                  [](int) { return ChecksumError; }},
        Rejection{"SumByteChanged",
                  [](Image& t, int size) {
                    t.b()[size - 1] ^= 1;
                    return size;
                  },
                  [](int) { return ChecksumError; }},
        // Size and offset that do not fit what was read have messages of their
        // own, before the sum is looked at: even a right sum does not pass them.
        Rejection{"SizeBelow32",
                  [](Image& t, int size) {
                    t.setU32(0x1C, 16);
                    return size;
                  },
                  [](int size) { return SizeError(16, size); }},
        // No image is smaller than its header and tail: the size is wrong, not the record offset.
        Rejection{"SizeSmallerThanHeaderAndTail",
                  [](Image& t, int size) {
                    t.setU32(0x1C, 32);
                    return size;
                  },
                  [](int size) { return SizeError(32, size); }},
        Rejection{"SizeOfTheHeaderAlone",
                  [](Image& t, int size) {
                    t.setU32(0x1C, 0x90);
                    return size;
                  },
                  [](int size) { return SizeError(0x90, size); }},
        Rejection{"SizeNotAMultipleOf16",
                  [](Image& t, int size) {
                    t.setU32(0x1C, uint32_t(size - 8));
                    t.fixSum(size - 8);
                    return size;
                  },
                  [](int size) { return SizeError(uint32_t(size - 8), size); }},
        // A valid image of an earlier read lies in the buffer, but fewer bytes were read now.
        Rejection{"SizeBeyondTheBytesRead", [](Image&, int size) { return size - 16; },
                  [](int size) { return SizeError(uint32_t(size), size - 16); }},
        Rejection{"SizeBeyondTheBuffer",
                  [](Image& t, int size) {
                    t.setU32(0x1C, 0xFFFFFFF0u);
                    return size;
                  },
                  [](int size) { return SizeError(0xFFFFFFF0u, size); }},
        Rejection{"HeaderNotRead", [](Image&, int) { return 0x40; },
                  [](int) { return QStringLiteral("Ошибка размера образа: заголовок неполон (прочитано 64 байт)"); }},
        Rejection{"OffsetBefore0x90",
                  [](Image& t, int size) {
                    t.setU32(0x5C, 0x80);
                    t.fixSum(size);
                    return size;
                  },
                  [](int size) { return OffsetError(0x80, size); }},
        Rejection{"OffsetInTheTail",
                  [](Image& t, int size) {
                    t.setU32(0x5C, uint32_t(size - 8));
                    t.fixSum(size);
                    return size;
                  },
                  [](int size) { return OffsetError(uint32_t(size - 8), size); }},
        Rejection{"OffsetHuge",
                  [](Image& t, int size) {
                    t.setU32(0x5C, 0xFFFFFF00u);
                    t.fixSum(size);
                    return size;
                  },
                  [](int size) { return OffsetError(0xFFFFFF00u, size); }},
        // A record shorter than its header, behind a correct sum.
        Rejection{"RecordLengthBelowHeader",
                  [](Image& t, int size) {
                    t.setU32(0x90 + 8 + 4, 3);  // the processor's version field
                    t.fixSum(size);
                    return size;
                  },
                  [](int) { return DamagedError; }},
        Rejection{"RecordRunsPastTheEnd",
                  [](Image& t, int size) {
                    t.setU32(0x90 + 4, uint32_t(size));  // the processor's group
                    t.fixSum(size);
                    return size;
                  },
                  [](int) { return DamagedError; }}),
    [](const auto& info) { return std::string(info.param.what); });

// Readable CP1251 bytes appear as letters, C0 as a Cyrillic one. Control bytes and 98, which has
// no letter, appear as hex escapes, and so does the backslash, which could otherwise be taken for
// the start of one. The folder is left out of the message.
TEST_F(Image, SignatureMessageQuotesTheOpenedFileAndEscapesTheBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("станция.cfg"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("Sign\0Velto\x01\xC0\\\x98", 14) + QByteArray(200, '\0'));
  f.close();
  EXPECT_FALSE(OpenImageFile(ctx, root, path));
  EXPECT_EQ(driver.errors(),
            QStringList{QStringLiteral("Ошибка сигнатуры файла \"станция.cfg\"\r\nSign\\x00Velto\\x01А\\x5C\\x98")});
  EXPECT_TRUE(root.calls.empty());
}

// Version 2 is above what the loader knows. It reports the item, skips its whole group by the
// stored length and goes on, so the port behind it arrives complete.
TEST_F(Image, NewerItemIsSkippedAndTheRestLoads) {
  sampleConfig();
  root.ports[1].version = 2;
  ASSERT_TRUE(build());
  ASSERT_TRUE(parse(ctx.ConfigImageSize));
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Новая версия Порт 2")});
  ASSERT_EQ(root.ports.size(), 2u);
  EXPECT_EQ(root.ports[0].number, 2);
  EXPECT_EQ(root.ports[1].number, 4);
  EXPECT_EQ(root.ports[1].data, (std::vector<uint8_t>{9, 8, 7, 6}));
}

// A length of 10 passes the check before loading, being at least 8 and inside the image. The harm
// shows when the loader skips this port and lands 2 bytes into its version field: the port itself
// is kept, the third is lost, and parsing still succeeds with one message.
TEST_F(Image, DamageFoundWhileLoadingIsReportedOnce) {
  sampleConfig();
  ASSERT_TRUE(build());
  // The second port's group claims 10 bytes: skipping it lands inside a field.
  int at = 0x90;
  // Steps over the processor's group and the first port by adding their stored lengths.
  for (int g = 0; g < 2; ++g) at += int(u32(at + 4));
  ASSERT_EQ(b()[at + 2], 115);
  setU32(at + 4, 10);
  fixSum(ctx.ConfigImageSize);
  ASSERT_TRUE(parse(ctx.ConfigImageSize));
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Записи конфигурации повреждены: часть настроек не загружена.")});
  ASSERT_EQ(root.ports.size(), 2u);
  EXPECT_EQ(root.ports[1].number, 3);
}

// --- files ------------------------------------------------------------------------

TEST_F(Image, FileRoundTrip) {
  sampleConfig();
  ASSERT_TRUE(build());
  const QByteArray built = at(0, ctx.ConfigImageSize);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.cfg"));
  ASSERT_TRUE(WriteImageFile(ctx, path));
  // Wipes the buffer so that the comparison can pass only with bytes read from disk.
  std::memset(b(), 0, size_t(built.size()));
  EXPECT_EQ(ReadImageFile(ctx, path), built.size());
  EXPECT_EQ(at(0, int(built.size())), built);
  root.ports.clear();
  EXPECT_TRUE(OpenImageFile(ctx, root, path));
  EXPECT_EQ(root.ports.size(), 3u);
  EXPECT_TRUE(driver.errors().isEmpty());
}

// The default limit equals the largest image, 1048576 bytes, while the buffer itself holds more.
TEST_F(Image, FileOfExactlyOneMebibyteIsReadOneByteMoreIsNot) {
  QTemporaryDir dir;
  const QString fits = dir.filePath(QStringLiteral("fits.cfg"));
  // A name that holds a placeholder is quoted as it stands.
  const QString big = dir.filePath(QStringLiteral("big %2.cfg"));
  {
    // The inner block closes both files at its end, so their contents are flushed before they are
    // read.
    QFile f(fits);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1048576, 'x'));
    QFile g(big);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray(1048577, 'y'));
  }
  EXPECT_EQ(ReadImageFile(ctx, fits), 1048576);
  EXPECT_TRUE(driver.errors().isEmpty());
  EXPECT_EQ(ReadImageFile(ctx, big), -1);
  ASSERT_EQ(driver.errors().size(), 1);
  // If the message were filled by several arg calls in a row, the %2 in the name would be replaced
  // by the size.
  EXPECT_EQ(driver.errors().front(), QStringLiteral("Файл \"%1\" не загружен: он больше допустимых 1048576 байт.")
                                         .arg(QDir::toNativeSeparators(big)))
      << driver.errors().front().toStdString();
  EXPECT_EQ(b()[0], 'x');  // nothing of the refused file was read
  // Other transfers may fill the whole buffer.
  EXPECT_EQ(ReadImageFile(ctx, big, ImageBuffer::Capacity), 1048577);
}

// A built image is needed first, or the write would be refused for want of one and never reach the
// bad path. Each of the three failures reports once, and the failed open leaves the ports alone.
TEST_F(Image, FileErrorsAreReportedInRussian) {
  sampleConfig();
  ASSERT_TRUE(build());
  EXPECT_FALSE(WriteImageFile(ctx, QStringLiteral("/nonexistent-folder/x/a.cfg")));
  EXPECT_EQ(ReadImageFile(ctx, QStringLiteral("/nonexistent-folder/x/a.cfg")), -1);
  EXPECT_FALSE(OpenImageFile(ctx, root, QStringLiteral("/nonexistent-folder/x/a.cfg")));
  ASSERT_EQ(driver.errors().size(), 3);
  for (const QString& e : driver.errors()) EXPECT_TRUE(e.startsWith(QStringLiteral("Файл \""))) << e.toStdString();
  EXPECT_EQ(root.ports.size(), 3u);
}

}  // namespace
