// Feeds arbitrary bytes as the controller's reply to each kind of request.
// Byte 0 picks the request, byte 1 the login and the segment position,
// byte 2 the segment size, bytes 3-4 the file size; the rest is the reply,
// given to every try. Nothing may be read or written out of bounds.
#include "link/controller_link.h"
#include "link/transport.h"
#include "model/boxes.h"

#include <QCoreApplication>
#include <vector>

namespace {

class EchoTransport : public LinkTransport {
public:
  QByteArray reply;
  bool isOpen() const override { return true; }
  void close() override {}
  QList<QByteArray> drain() override { return {}; }
  bool send(const uint8_t*, int) override { return true; }
  void beginRead() override { Q_EMIT replyReceived(reply); }
  // A reply the link drops is the only one that comes.
  void resumeRead() override { Q_EMIT readFailed(); }
  void cancelRead() override {}
  int replyTimeoutMs() const override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_link_reply";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static Boxes boxes(nullptr, QStringLiteral("Velto"));
  static ControllerLink link(boxes);
  static EchoTransport transport;
  static bool opened = link.OpenWith(&transport);
  (void)opened;
  if (size < 5) return 0;

  const uint8_t which = data[0];
  const uint8_t flags = data[1];
  link.LoginName = (flags & 1) ? QStringLiteral("admin") : QString();
  link.LinkPassword = QStringLiteral("xyz");
  link.CredentialDigest = 0;
  link.ReportLinkErrors = flags & 2;
  link.LinkFileName = QStringLiteral("Vel3307.cfg");
  link.SegmentOffset = (flags & 4) ? 256 : 0;
  link.SegmentSize = data[2];
  link.TransferSize = uint32_t(data[3] | data[4] << 8);
  transport.reply = QByteArray(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));

  switch (which % 9) {
    case 0: {
      ControllerIdent id;
      link.ReadIdentity(id);
      break;
    }
    case 1: {
      uint32_t fileSize = 0;
      link.FindControllerFile(1, &fileSize);
      break;
    }
    case 2: {
      // Exactly as much room as the segment may fill.
      const uint64_t end = uint64_t(link.SegmentOffset) + link.SegmentSize;
      const uint32_t room = end > link.TransferSize
                                ? (link.TransferSize > link.SegmentOffset ? link.TransferSize - link.SegmentOffset : 0)
                                : link.SegmentSize;
      std::vector<uint8_t> dest(room);
      link.ReadFileSegment(std::span(dest));
      break;
    }
    case 3: {
      std::vector<uint8_t> source(link.SegmentSize, 0x5A);
      link.WriteFileSegment(std::span(source), 0x12345678);
      break;
    }
    case 4: {
      QByteArray out;
      link.ReadMemory(uint16_t(flags), 161, data[2], &out);
      break;
    }
    case 5: {
      uint32_t v = 0;
      link.ReadValue(uint16_t(data[3]), v);
      break;
    }
    case 6:
      link.SetControllerTime();
      break;
    case 7:
      link.RebootController();
      break;
    default:
      link.EnterProgramMode();
      break;
  }
  return 0;
}
