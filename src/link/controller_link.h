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
//
// Late replies: a reply carries nothing that names its request (a segment
// reply no offset), so a late answer to an earlier request of the same kind
// would pass for the answer to the next one. Every try that ends without its
// reply leaves one reply owed for its command, expected until two time-outs
// after the command's last try went out (a reply comes at most one time-out
// late). Before a new request of a command with replies owed,
// the link listens until they have come or their time is over, and drops
// them; retries of one request need no such pause, since every try of it
// has the same answer. A copy of the reply just taken, found before anything
// waits again, came with it and pays nothing. Any other reply of a command
// that nothing owes (one later than its time) means that some earlier reply
// of that command may have been taken for the wrong request: the file
// requests and ConfirmFileRead/ConfirmFileWrite then fail, so a transfer
// never ends well on bytes it cannot be sure of.

#include "link/frame.h"
#include "link/ipaddr.h"
#include "link/link_settings.h"

#include "model/ident.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <span>

class Boxes;
class QEventLoop;
class LinkClock;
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
  // The clock of the waits, for the link and its own two transports (a
  // transport given to OpenWith brings its own); none: the real one.
  void SetWaitClock(LinkClock* clock);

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
  // After the last segment of a file: false, with the read's or the write's
  // message, when a reply of the transfer's requests came that no request
  // was owed since the link was opened, so a segment may have been taken
  // for another.
  bool ConfirmFileRead();
  bool ConfirmFileWrite();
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
  enum class Wait { Idle, Pending, Listening, Reply, Failed };
  void Attach(LinkTransport* transport);
  void EndWait(Wait how);
  bool AnswersRequest(const QByteArray& reply) const;
  bool TransactOnce(TransactMode mode);
  bool RunWait(Wait kind, LinkTransport* t);
  // The ledger of late replies, by command.
  struct Owed {
    int count = 0;
    qint64 until = 0;  // on the wait clock
  };
  bool StillOwed(uint8_t command);
  // A try of the command went out: its reply may come until two time-outs on.
  void Expect(uint8_t command, LinkTransport* t);
  // ...and its wait ended without it.
  void Owe(uint8_t command);
  // Whole frames that came outside the wait for them: each pays one reply
  // owed for its command, or marks the command as unsure.
  void Account(const QByteArray& bytes);
  void AccountDrained(LinkTransport* t);
  void ListenOut(LinkTransport* t, uint8_t command);
  // look: take in what has come first.
  bool Unsure(std::initializer_list<uint8_t> commands, bool look);
  bool RefuseWhileBusy(bool report);
  void PutFileName(uint8_t* lengthByte, int fieldSize);

  Boxes& boxes_;
  LinkSettings settings_;
  std::function<QDateTime()> clock_;
  std::function<QList<IPv4>()> addresses_;
  LinkClock* waitClock_ = nullptr;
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
  bool retrying_ = false;  // the exchange repeats the one before it
  uint8_t listenFor_ = 0;  // the command whose late replies the link listens out
  std::array<Owed, 256> owed_{};
  QByteArray justTaken_;  // the last reply taken, until anything waits again
  std::bitset<256> unsure_;  // commands with a reply nothing owed, since the opening
  bool lastSent_ = false;
  bool winsockStarted_ = false;
  QList<IPv4> hostAddresses_;
};
