#pragma once
// The controller link: one request frame out, at most one reply frame back,
// over the COM port or UDP. Owns the transports, the request and reply
// buffers and the link state; reports through the boxes.
//
// Waiting: a request sends its frame and runs a local event loop until the
// transport reports the reply, the line's silence or the time-out, so the GUI
// keeps running and nothing is shared between threads. Only one exchange is
// in progress at a time: a request made while another waits (from a timer or
// a command the caller forgot to disable) is refused, see Busy().
//
// Replies: a reply counts only for the request it answers: its command byte
// is the request's, and its length is what the request implies. Any other
// whole frame (a late reply to an earlier request) is dropped and the wait
// goes on within the same time-out.

#include "link/frame.h"
#include "link/ipaddr.h"
#include "link/link_settings.h"

#include "model/ident.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>

class Boxes;
class QEventLoop;
class LinkTransport;
class SerialTransport;
class UdpTransport;

struct LocalAddress {
  QString Text;    // dotted
  uint32_t Value;  // low byte is the first octet
};

class ControllerLink : public QObject {
  Q_OBJECT
public:
  static constexpr int MaxFileName = 12;
  static constexpr int MaxSegment = 128;
  // A request refused because another exchange is waiting.
  static QString BusyText();

  explicit ControllerLink(Boxes& boxes, LinkSettings settings = {}, QObject* parent = nullptr);
  ~ControllerLink() override;

  LinkSettings& Settings() { return settings_; }
  const LinkSettings& Settings() const { return settings_; }

  // The local date and time for the set-clock request; tests inject their own.
  void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  // The PC's own addresses; tests inject their own.
  void SetAddressSource(std::function<QList<IPv4>()> source) { addresses_ = std::move(source); }

  // --- Link state -----------------------------------------------------------
  FrameBuffer TxBuffer{};
  FrameBuffer RxBuffer{};
  int RxLength = 0;  // bytes of the last reply kept in RxBuffer
  bool ReportLinkErrors = true;
  uint16_t LastStatus = 0;
  QString LoginName;
  QString LinkPassword;  // the transformed password
  uint32_t CredentialDigest = 0;  // 0: still to be computed
  bool LoggedIn = false;

  // --- File request state, set by the caller before each segment ----------------
  QString LinkFileName;  // at most 12 characters are sent
  uint32_t SegmentOffset = 0;
  uint32_t TransferSize = 0;
  uint8_t SegmentSize = 0;  // at most 128

  // --- Opening and the transports -------------------------------------------------
  // Opens the COM port (LinkMode 0) or the UDP socket (1). Shows nothing; on
  // failure OpenError() holds the cause in Russian for the caller's message.
  bool OpenControllerLink();
  void CloseControllerLink();
  bool IsOpen() const;
  const QString& OpenError() const { return openError_; }
  // A test may put its own transport in place of the two real ones.
  bool OpenWith(LinkTransport* transport);
  // One user command may open the link more than once (identify, then the
  // transfer): the controller that first answered a broadcast request stays
  // the only one heard until the command ends. Outside a command every
  // opening hears anyone again.
  void BeginCommand();
  void EndCommand() { inCommand_ = false; }

  // Whether an exchange is waiting for its reply.
  bool Busy() const { return busy_; }

  // Starts the socket layer once: the PC's addresses are read and SelfIP
  // becomes the first of them unless it is one of them already.
  bool InitWinsock();
  void DoneWinsock();
  QList<LocalAddress> ListLocalAddresses();
  QList<LocalAddress> LocalAddressList;

  void FlushControllerArp();

  // --- Requests -----------------------------------------------------------------
  bool ReadIdentity(ControllerIdent& ident);
  // Success iff the controller has the file LinkFileName; its size goes to *size.
  bool FindControllerFile(int mode, uint32_t* size = nullptr);
  // Copies the segment's bytes (SegmentSize, or the rest of the file in the
  // last segment) to the start of dest, which must hold them.
  bool ReadFileSegment(std::span<uint8_t> dest);
  // Sends SegmentSize bytes from the start of source.
  bool WriteFileSegment(std::span<const uint8_t> source, uint32_t fileCrc);
  // On success *data holds the Count bytes read.
  bool ReadMemory(uint16_t area, uint16_t address, uint8_t count, QByteArray* data = nullptr);
  bool ReadValue(uint16_t address, uint32_t& value);
  bool SetControllerTime();
  // Send only: true when the request went out (nothing answers these).
  bool RebootController();
  bool EnterProgramMode();

  // --- The exchange ---------------------------------------------------------------
  enum TransactMode { SendOnly = 0, AwaitReply = 2 };
  // Whether a whole reply frame (N in byte 0, command in byte 1 already the
  // request's) has the shape the request expects.
  using ReplyMatch = std::function<bool(const uint8_t* reply)>;
  // Sends TxBuffer (N in byte 0; the sum is added) and, in AwaitReply mode,
  // waits for one reply into RxBuffer: a whole frame that repeats the
  // request's command and that `matches` (when given) accepts. A damaged
  // frame ends the wait with failure. SendOnly always gives false.
  bool Transact(TransactMode mode, const ReplyMatch& matches = {});
  bool CheckReplySum();

  // The digest of LoginName "=" LinkPassword, computed once; 0 without a login.
  uint32_t Digest();

Q_SIGNALS:
  // An exchange has ended and the link is no longer busy.
  void exchangeEnded();

private:
  template <typename Once>
  bool RunTries(int tries, Once&& once);
  bool SendCommandOnly(uint8_t command);
  enum class Wait { Idle, Pending, Reply, Failed };
  void Attach(LinkTransport* transport);
  void EndWait(Wait how);
  bool AnswersRequest(const QByteArray& reply) const;
  bool TransactOnce(TransactMode mode);
  bool RefuseWhileBusy(bool report);
  void PutFileName(uint8_t* lengthByte, int fieldSize);

  Boxes& boxes_;
  LinkSettings settings_;
  std::function<QDateTime()> clock_;
  std::function<QList<IPv4>()> addresses_;
  std::unique_ptr<SerialTransport> serial_;
  std::unique_ptr<UdpTransport> udp_;
  QPointer<LinkTransport> transport_;  // a test's own transport may go first
  QString openError_;
  bool busy_ = false;
  bool inCommand_ = false;
  Wait wait_ = Wait::Idle;
  QByteArray reply_;
  const ReplyMatch* match_ = nullptr;  // of the wait in progress
  QEventLoop* waitLoop_ = nullptr;
  bool lastSent_ = false;
  bool winsockStarted_ = false;
  QList<IPv4> hostAddresses_;
};
