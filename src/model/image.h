#pragma once
// The configuration image, as stored in a *.cfg file and on the controller:
//
//   0x00  14  "Sign:Velto    " ("Sign:Velto3307" is accepted on read)
//   0x0E   1  1
//   0x0F   1  controller type (18, 21, 25)
//   0x10  12  "Size:%-7d"
//   0x1C   4  image size, u32
//   0x20  16  "File:" and the first 11 characters of the file name
//   0x30  16  "Date:dd.mm.yyyy "
//   0x40  16  "Time:hh:nn:ss   "
//   0x50  12  "Data:" and 7 blanks
//   0x5C   4  offset of the first record, u32 (0x90)
//   0x60  32  zero
//   0x80  16  "** ConfigData **"
//   0x90   n  record groups (model/config.h)
//          p  zeros up to the next multiple of 16 (a full 16 when aligned)
//   end-16 14 zero, then the 16-bit wrapping sum of all bytes before it
//
// The image is built and parsed in place in ModelContext::image. The records
// themselves are written and read by the configuration root (the controller
// item), reached through IConfigurationRoot so this layer needs no tree.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

struct ModelContext;

// What the image builder and parser need of the root of the configuration.
class IConfigurationRoot {
public:
  virtual ~IConfigurationRoot() = default;

  // Controller type code written at 0x0F.
  virtual uint8_t ConfigurationType() const = 0;
  // Whether an image of this controller type can be loaded.
  virtual bool SupportsType(uint8_t type) const = 0;

  // Writes every record group through ctx.config. The builder has started the
  // cursor at image::RecordsStart with the image's limit; the root writes from
  // ctx.config.Pos on and leaves its end position there. May set
  // ctx.SaveAborted (after reporting why).
  virtual void SaveConfig() = 0;

  // A load, once every check has passed, calls these in this order.
  virtual void ResetTree() = 0;
  virtual void SetDefaults() = 0;
  virtual void ResetForType(uint8_t type) = 0;
  // Reads the groups through ctx.config, which the parser has started at the
  // first record with the end of the record area.
  virtual void LoadConfig() = 0;
};

namespace image {

constexpr int SignatureSize = 14;
constexpr int TypeOffset = 0x0F;
constexpr int SizeTextOffset = 0x10;
constexpr int SizeOffset = 0x1C;
constexpr int FileOffset = 0x20;
constexpr int DateOffset = 0x30;
constexpr int TimeOffset = 0x40;
constexpr int DataOffset = 0x50;
constexpr int RecordOffsetField = 0x5C;
constexpr int StartMarkOffset = 0x80;
constexpr int RecordsStart = 0x90;
constexpr int TailSize = 16;
// The largest image the buffer holds (a multiple of 16) and the largest
// configuration file that is read.
constexpr int MaxImageSize = 1048576;
constexpr int MaxFileSize = 1048576;
// Records must end before this so that padding and tail still fit.
constexpr int RecordsLimit = MaxImageSize - TailSize - 1;

using Clock = std::function<QDateTime()>;

}  // namespace image

// Builds the image of the configuration into ctx.image. headerFileName is the
// name shown in the file field (a folder part is dropped); clock gives the
// build time (local time when empty). Returns false when the build was
// stopped; ctx.SaveAborted is then set and ctx.ConfigImageSize is 0.
bool BuildImage(ModelContext& ctx, IConfigurationRoot& root, const QString& headerFileName,
                const image::Clock& clock = {});

// Checks the image that the caller placed at the start of ctx.image
// (bytesRead bytes) and, when every check passes, replaces the configuration
// by the one it holds. sourceName is the file the bytes came from, quoted in
// the signature message. Returns whether the configuration was replaced.
bool ParseImage(ModelContext& ctx, IConfigurationRoot& root, int bytesRead, const QString& sourceName);

// 16-bit wrapping sum of count bytes.
uint16_t SumBytes(const uint8_t* data, int count);
// Mode 1 stores the sum of bytes 0..size-3 in the last two bytes; mode 0
// returns whether the stored sum is right. A size below 3 has no sum.
bool CalcCheckSum(uint8_t* buffer, int size, int mode);

// The name for the header: the disk file's name when the path has one, else
// the controller-side file name.
QString HeaderFileName(const QString& configFileName, const QString& controllerFileName);

// Writes the last image built to path (old file intact on failure). Reports
// failures with ShowError.
bool WriteImageFile(ModelContext& ctx, const QString& path);
// Reads a whole file of at most maxSize bytes into the start of ctx.image.
// Returns the number of bytes read, or -1 after ShowError.
int ReadImageFile(ModelContext& ctx, const QString& path, int maxSize = image::MaxFileSize);
// Reads a configuration file and parses it.
bool OpenImageFile(ModelContext& ctx, IConfigurationRoot& root, const QString& path);
