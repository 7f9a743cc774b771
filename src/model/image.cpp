#include "model/image.h"

#include "model/context.h"
#include "model/item.h"
#include "platform/codec.h"
#include "platform/le_bytes.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char WrittenSignature[] = "Sign:Velto    ";
constexpr char OldSignature[] = "Sign:Velto3307";
constexpr char StartMark[] = "** ConfigData **";

const QString SaveAbortedText = QStringLiteral("Сохранение прервано.");
const QString SignatureErrorText = QStringLiteral("Ошибка сигнатуры файла ");
const QString TypeErrorText = QStringLiteral("Ошибка типа контроллера");
const QString ChecksumErrorText = QStringLiteral("Ошибка контрольной суммы FLASH");
const QString DamagedLoadText = QStringLiteral("Записи конфигурации повреждены: часть настроек не загружена.");


// Writes text (Latin only) padded with blanks or cut to width bytes.
void putText(uint8_t* p, const char* text, int width) {
  std::memset(p, ' ', size_t(width));
  std::memcpy(p, text, std::min(std::strlen(text), size_t(width)));
}

QString nameWithoutFolder(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

// The bytes found where the signature belongs, readable in a message box.
QString shownBytes(const uint8_t* p, int n) {
  QString out;
  for (int i = 0; i < n; ++i) {
    const QChar c = cp1251::charOf(p[i]);
    if (p[i] >= 0x20 && p[i] != '\\' && p[i] != 0x7F && c.unicode() != 0xFFFD && c.isPrint())
      out += c;
    else
      out += QString::asprintf("\\x%02X", p[i]);
  }
  return out;
}

// A flat walk over the records the way the cursor visits them: groups are
// entered, other records stepped over. False when a record is shorter than
// its header or runs past the end; zero bytes end the records when nothing
// but zeros follows them.
bool recordsIntact(const uint8_t* data, int pos, int end) {
  while (pos < end) {
    if (pos > end - 8) return false;
    const uint16_t marker = GetU16(data + pos);
    const uint16_t tag = GetU16(data + pos + 2);
    const uint32_t len = GetU32(data + pos + 4);
    if (marker == 0 && tag == 0 && len == 0)
      return std::all_of(data + pos, data + end, [](uint8_t b) { return b == 0; });
    if (len < 8 || len > uint32_t(end - pos)) return false;
    pos += marker == 0xFFF1 ? 8 : int(len);
  }
  return true;
}

}  // namespace

uint16_t SumBytes(const uint8_t* data, int count) {
  // A wider sum truncated at the end wraps the same way; blocks of a fixed
  // length let the compiler vectorise the inner loop.
  uint32_t sum = 0;
  int i = 0;
  for (; i + 64 <= count; i += 64) {
    uint32_t block = 0;
    for (int k = 0; k < 64; ++k) block += data[i + k];
    sum += block;
  }
  for (; i < count; ++i) sum += data[i];
  return uint16_t(sum);
}

bool CalcCheckSum(uint8_t* buffer, int size, int mode) {
  if (!buffer || size < 3) return false;
  const uint16_t sum = SumBytes(buffer, size - 2);
  if (mode == 1) {
    std::memcpy(buffer + size - 2, &sum, 2);
    return true;
  }
  return GetU16(buffer + size - 2) == sum;
}

QString HeaderFileName(const QString& configFileName, const QString& controllerFileName) {
  const QString name = nameWithoutFolder(configFileName);
  return name.isEmpty() ? controllerFileName : name;
}

bool BuildImage(ModelContext& ctx, IConfigurationRoot& root, const QString& headerFileName,
                const image::Clock& clock) {
  using namespace image;
  if (ctx.CurrentItem) ctx.CurrentItem->ReadFrame();
  if (ctx.ReadBackCancelled) {
    // The user went back to a value the frame refused: no save, and no further message.
    ctx.ReadBackCancelled = false;
    ctx.SaveAborted = true;
    ctx.ConfigImageSize = 0;
    return false;
  }

  // Only the bytes of this image are cleared: the header here, the padding
  // and tail once the records are written. The records leave no gaps.
  uint8_t* b = ctx.image.data();
  std::memset(b, 0, RecordsStart);
  std::memcpy(b, WrittenSignature, SignatureSize);
  b[0x0E] = 1;
  b[TypeOffset] = root.ConfigurationType();

  std::memset(b + FileOffset, ' ', 16);
  std::memcpy(b + FileOffset, "File:", 5);
  cp1251::encodeInto(b + FileOffset + 5, nameWithoutFolder(headerFileName), 11);
  const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  char text[40];
  std::snprintf(text, sizeof text, "Date:%02d.%02d.%04d ", d.day(), d.month(), d.year());
  putText(b + DateOffset, text, 16);
  std::snprintf(text, sizeof text, "Time:%02d:%02d:%02d   ", t.hour(), t.minute(), t.second());
  putText(b + TimeOffset, text, 16);
  putText(b + DataOffset, "Data:", 12);
  std::memcpy(b + StartMarkOffset, StartMark, 16);
  PutU32(b + RecordOffsetField, RecordsStart);

  ctx.SaveAborted = false;
  ctx.config.StartWrite(RecordsStart, RecordsLimit);
  root.SaveConfig();
  const int end = ctx.config.Pos;
  const bool overflow = ctx.config.Overflow() || end < RecordsStart || end > RecordsLimit;
  if (overflow || ctx.SaveAborted) {
    ctx.SaveAborted = true;
    // Nobody may hand on a half-built image under the size of an older one.
    ctx.ConfigImageSize = 0;
    ctx.boxes.ShowError(overflow ? QStringLiteral("Конфигурация не помещается в образ (не более %1 байт). %2")
                                       .arg(MaxImageSize)
                                       .arg(SaveAbortedText)
                                 : SaveAbortedText);
    return false;
  }

  const int size = (end / 16 + 1) * 16 + TailSize;
  std::memset(b + end, 0, size_t(size - end));
  std::snprintf(text, sizeof text, "Size:%-7d", size);
  putText(b + SizeTextOffset, text, 12);
  PutU32(b + SizeOffset, uint32_t(size));
  ctx.ConfigImageSize = size;
  CalcCheckSum(b, size, 1);
  return true;
}

bool ParseImage(ModelContext& ctx, IConfigurationRoot& root, int bytesRead, const QString& sourceName) {
  using namespace image;
  const uint8_t* b = ctx.image.data();
  // Bytes beyond what was read belong to an earlier image: never look at them.
  const int n = std::clamp(bytesRead, 0, ctx.image.capacity());

  if (n < SignatureSize || (std::memcmp(b, OldSignature, SignatureSize) != 0 &&
                            std::memcmp(b, WrittenSignature, SignatureSize) != 0)) {
    ctx.boxes.ShowError(SignatureErrorText + QLatin1Char('"') + sourceName + QLatin1Char('"') +
                        QStringLiteral("\r\n") + shownBytes(b, std::min(n, SignatureSize)));
    return false;
  }
  // A file that ends before the type byte is cut short: its type is unknown, not wrong.
  if (n > TypeOffset && !root.SupportsType(b[TypeOffset])) {
    ctx.boxes.ShowError(TypeErrorText);
    return false;
  }

  // Size and record offset come from outside: both must describe bytes that
  // were actually read before anything is summed or walked. Each has its own
  // message, so that a cut or padded file is not taken for a bad checksum.
  // No image is smaller than its header and tail.
  const uint32_t size = n >= StartMarkOffset ? GetU32(b + SizeOffset) : 0;
  if (n < StartMarkOffset || size < uint32_t(RecordsStart + TailSize) || size % 16 != 0 || size > uint32_t(n)) {
    ctx.boxes.ShowError(n < StartMarkOffset
                            ? QStringLiteral("Ошибка размера образа: заголовок неполон (прочитано %1 байт)").arg(n)
                            : QStringLiteral("Ошибка размера образа: в заголовке %1 байт, прочитано %2 байт")
                                  .arg(size)
                                  .arg(n));
    return false;
  }
  const uint32_t offset = GetU32(b + RecordOffsetField);
  if (offset < uint32_t(RecordsStart) || offset > size - TailSize) {
    ctx.boxes.ShowError(
        QStringLiteral("Ошибка заголовка образа: начало записей %1 вне образа размером %2 байт").arg(offset).arg(size));
    return false;
  }
  if (!CalcCheckSum(ctx.image.data(), int(size), 0)) {
    ctx.boxes.ShowError(ChecksumErrorText);
    return false;
  }
  // The zero tail (all but the sum) ends the records.
  const int end = int(size) - 2;
  if (!recordsIntact(b, int(offset), end)) {
    ctx.boxes.ShowError(QStringLiteral("Записи конфигурации повреждены. Загрузка отменена."));
    return false;
  }

  ctx.config.StartRead(int(offset), end);
  root.ResetTree();
  root.SetDefaults();
  root.ResetForType(b[TypeOffset]);
  root.LoadConfig();
  if (const int lost = ctx.config.LostReferences())
    ctx.config.ReportSkipped(
        QStringLiteral("Записи конфигурации: ссылки на сигналы, которых нет в файле, не загружены (%1).").arg(lost));
  if (const int misfits = ctx.config.MisfitFields())
    ctx.config.ReportSkipped(
        QStringLiteral("Записи конфигурации: поля неверной длины загружены не полностью (%1).").arg(misfits));
  if (const int unread = ctx.config.UnreadFields())
    ctx.config.ReportSkipped(
        QStringLiteral("Записи конфигурации: неизвестные или повторные поля не загружены (%1).").arg(unread));
  ctx.config.EndRead();
  // Damage met while loading counts as a part left unread: the next save asks for a name.
  if (ctx.config.Damaged()) ctx.config.ReportSkipped(DamagedLoadText);
  ctx.boxes.Beep();
  return true;
}

bool WriteImageFile(ModelContext& ctx, const QString& path) {
  const int size = ctx.ConfigImageSize;
  if (ctx.SaveAborted || size <= 0 || size > image::MaxImageSize) {
    ctx.boxes.ShowError(
        QStringLiteral("Файл \"%1\" не записан: образ конфигурации не построен.").arg(QDir::toNativeSeparators(path)));
    return false;
  }
  QString error;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(ctx.image.data()), size);
  if (!safefile::write(path, bytes, &error)) {
    ctx.boxes.ShowError(error);
    return false;
  }
  return true;
}

int ReadImageFile(ModelContext& ctx, const QString& path, int maxSize) {
  maxSize = std::clamp(maxSize, 0, ctx.image.capacity());
  const QString shown = QDir::toNativeSeparators(path);
  const safefile::ReadResult r = safefile::read(path, maxSize);
  switch (r.status) {
    case safefile::ReadStatus::Ok:
      break;
    case safefile::ReadStatus::TooLarge:
      ctx.boxes.ShowError(
          QStringLiteral("Файл \"%1\" не загружен: он больше допустимых %2 байт.").arg(shown, QString::number(maxSize)));
      return -1;
    case safefile::ReadStatus::Missing:
      ctx.boxes.ShowError(QStringLiteral("Файл \"%1\" не удаётся открыть для чтения.").arg(shown));
      return -1;
    default:
      ctx.boxes.ShowError(QStringLiteral("Файл \"%1\" не загружен: %2.").arg(shown, r.reason));
      return -1;
  }
  if (!r.data.isEmpty()) std::memcpy(ctx.image.data(), r.data.constData(), size_t(r.data.size()));
  return int(r.data.size());
}

bool OpenImageFile(ModelContext& ctx, IConfigurationRoot& root, const QString& path) {
  const int n = ReadImageFile(ctx, path);
  return n >= 0 && ParseImage(ctx, root, n, nameWithoutFolder(path));
}
