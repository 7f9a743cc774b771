/*
 * Turns a status word from the controller into Russian text for the user. The rejected password is
 * sorted out first, then words with bit 0x400 are split into a stage and a file-system code, each
 * looked up in its own table, and the remaining words are looked up whole. A code without an entry
 * still shows its number.
 */
#include "link/status_text.h"

namespace {

// Bit 0x400 is the top bit of the six-bit stage, so the stages that get here lie between 32 and
// 63. One without an entry gives an empty line in the message.
QString stageText(int stage) {
  switch (stage) {
    case 33: return QStringLiteral("Ошибка открытия файла для чтения.");
    case 34: return QStringLiteral("Ошибка чтения сегмента файла.");
    case 35: return QStringLiteral("Ошибка номера сегмента.");
    case 36: return QStringLiteral("Нет прав на запись файла паролей.");
    case 37: return QStringLiteral("Нет прав доступа.");
    case 38: return QStringLiteral("Ошибка открытия файла для записи.");
    case 39: return QStringLiteral("Ошибка записи сегмента.");
    case 40: return QStringLiteral("Ошибка номера сегмента.");
    case 41: return QStringLiteral("Ошибка удаления временного файла.");
    case 42: return QStringLiteral("Ошибка удаления старой версии файла.");
    case 43: return QStringLiteral("Ошибка переименования записанного файла.");
    default: return {};
  }
}

// The names stay in English, as identifiers beside the number; a code without an entry, 0 among
// them, adds nothing after it.
QString fileSystemName(int code) {
  switch (code) {
    case 2: return QStringLiteral("PARAM_ERROR");
    case 3: return QStringLiteral("INVALID_FILENAME");
    case 4: return QStringLiteral("DRIVE_NOT_FOUND");
    case 5: return QStringLiteral("TOO_MANY_FILES");
    case 7: return QStringLiteral("WRONG_MEDIA");
    case 8: return QStringLiteral("INVALID_FILE_SYSTEM");
    case 9: return QStringLiteral("FILE_NOT_FOUND");
    case 10: return QStringLiteral("INVALID_FILE_HANDLE");
    case 13: return QStringLiteral("CORRUPTED_PARTITION_TABLE");
    case 15: return QStringLiteral("INVALID_FILE_POS");
    case 16: return QStringLiteral("ACCESS_DENIED");
    case 17: return QStringLiteral("STRING_BUFFER_TOO_SMALL");
    case 18: return QStringLiteral("GENERAL_FAILURE");
    case 19: return QStringLiteral("PATH_NOT_FOUND");
    case 20: return QStringLiteral("FAT_ALLOC_ERROR");
    case 21: return QStringLiteral("ROOT_DIR_FULL");
    case 22: return QStringLiteral("DISK_FULL");
    case 23: return QStringLiteral("TIMEOUT");
    case 24: return QStringLiteral("BAD_SECTOR");
    case 25: return QStringLiteral("DATA_ERROR");
    case 27: return QStringLiteral("SECTOR_NOT_FOUND");
    case 29: return QStringLiteral("DRIVE_NOT_READY");
    case 30: return QStringLiteral("WRITE_PROTECTION");
    default: return {};
  }
}

}  // namespace

QString LinkErrorText(uint16_t code) {
  static const QString crlf = QStringLiteral("\r\n");
  // 1234 has bit 0x400 set too, yet it is the rejected password, not a file-system error.
  if (code == StatusBadPassword) return QStringLiteral("Не верный пароль.");
  // For example 1270 (0x4F6) gives stage 39 and code 22: a segment write error with DISK_FULL.
  // StatusAccessRefused, 0x04A0, gives stage 37 and code 0, so its last line is empty. Split this
  // way, 1234 would read as stage 38 with code 18, which is why it is tested earlier. Bits above
  // 0x400 are ignored here.
  if (code & 0x400) {
    const int stage = (code >> 5) & 0x3F;
    const int fs = code & 0x1F;
    return crlf + stageText(stage) + crlf + QStringLiteral("Код ошибки -") + QString::number(fs) + crlf +
           fileSystemName(fs);
  }
  // Reached only with bit 0x400 clear, so these numbers are separate from the file-system codes
  // above: 18 here ends a file list, while there it is GENERAL_FAILURE.
  switch (code) {
    case 2: return QStringLiteral("Файл не найден.");
    case 3: return QStringLiteral("Путь не найден.");
    case 4: return QStringLiteral("Много открытых файлов.");
    case 5: return QStringLiteral("Ошибка доступа.");
    case 8: return QStringLiteral("Недостаточно памяти.");
    case 18: return QStringLiteral("Конец списка файлов.");
    case 1234: return QStringLiteral("Не верный пароль.");
    default: return QStringLiteral("Код ошибки ") + QString::number(code);
  }
}
