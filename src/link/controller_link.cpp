/*
 * Builds request frames for a controller, exchanges them over a serial port or UDP, and hands out
 * the checked replies. A frame is a length N, N bytes beginning with the command, and a sum byte.
 * Each request method fills TxBuffer, and Transact sends it and waits in a nested event loop until
 * a matching reply, a failure or a close ends the wait; RunTries repeats this with error boxes
 * held back. Since that loop lets other code run, busy_ protects the shared buffers, and the
 * request methods test it before they touch TxBuffer. A transport must be opened or attached
 * first.
 */
#include "link/controller_link.h"

#include "link/crc32.h"
#include "link/serial_transport.h"
#include "link/status_text.h"
#include "link/udp_transport.h"
#include "model/boxes.h"
#include "platform/arp.h"
#include "platform/codec.h"
#include "platform/netif.h"

#include <QEventLoop>
#include <algorithm>
#include <utility>
#include <cstring>

namespace {

// Retry asks for another try if one is left. Stop is for an answer that repeating the request is
// not expected to change, such as a status from the controller.
enum class Try { Retry, Succeeded, Stop };

const QString kSendFailed = QStringLiteral("Ошибка при передаче запроса.");
const QString kBadSum = QStringLiteral("Ошибка контрольной суммы ответа.");

}  // namespace

QString ControllerLink::BusyText() {
  return QStringLiteral("Связь с контроллером занята: ожидается ответ на предыдущий запрос.");
}

// Both transports live as long as this object, and opening picks one by LinkMode. transport_ only
// points at the one in use and does not own it.
ControllerLink::ControllerLink(Boxes& boxes, LinkSettings settings, QObject* parent)
    : QObject(parent),
      boxes_(boxes),
      settings_(std::move(settings)),
      clock_([] { return QDateTime::currentDateTime(); }),
      serial_(std::make_unique<SerialTransport>()),
      udp_(std::make_unique<UdpTransport>()) {}

ControllerLink::~ControllerLink() {
  if (transport_) transport_->close();
}

// --- Opening ---------------------------------------------------------------------

bool ControllerLink::OpenControllerLink() {
  openError_.clear();
  // Opening would close the transport on which the running exchange is waiting.
  if (busy_) {
    openError_ = BusyText();
    return false;
  }
  // The old link is closed before the settings are checked, so a failed open leaves no link at
  // all.
  CloseControllerLink();
  QString why;
  switch (settings_.LinkMode) {
    case 0: {
      const int n = settings_.ComNumber;
      if (n < LinkSettings::MinComNumber || n > LinkSettings::MaxComNumber) {
        openError_ = QStringLiteral("Порта COM%1 нет: номер COM-порта должен быть от 1 до 8.").arg(n);
        return false;
      }
      if (!serial_->open(settings_.ComDevice(n), settings_, &why)) {
        openError_ = QStringLiteral("COM%1: ").arg(n) + why;
        return false;
      }
      Attach(serial_.get());
      return true;
    }
    case 1: {
      // This must come before SelfIP is used, because it may replace SelfIP with an address this
      // host really has.
      InitWinsock();
      const IPv4& dest = settings_.DestIP;
      if (IsZeroIP(dest)) {
        openError_ = QStringLiteral("Не задан IP адрес RTU (0.0.0.0).");
        return false;
      }
      // A socket sending to itself would take its own request for the reply.
      if (dest == settings_.SelfIP && settings_.RemotePort == settings_.LocalPort) {
        openError_ = QStringLiteral("IP адрес RTU %1 совпадает с адресом ПЭВМ.").arg(IPAddrToStr(dest));
        return false;
      }
      // During a command begun with BeginCommand the remembered answerer survives a reopening;
      // outside one, every UDP open starts without it.
      if (!inCommand_) udp_->forgetAnswerer();
      if (!udp_->open(settings_.SelfIP, settings_.LocalPort, dest, settings_.RemotePort, settings_.UdpReplyTimeout,
                      &why)) {
        openError_ = why;
        return false;
      }
      Attach(udp_.get());
      return true;
    }
    default:
      openError_ = QStringLiteral("Не выбран способ связи с контроллером.");
      return false;
  }
}

bool ControllerLink::OpenWith(LinkTransport* transport) {
  openError_.clear();
  if (busy_) {
    openError_ = BusyText();
    return false;
  }
  CloseControllerLink();
  // The transport is attached but not opened here, so the result is true only if the caller has
  // opened it. A null pointer just closes the current link.
  if (transport) Attach(transport);
  return IsOpen();
}

void ControllerLink::BeginCommand() {
  inCommand_ = true;
  udp_->forgetAnswerer();
}

void ControllerLink::CloseControllerLink() {
  LinkTransport* t = transport_;
  // Cleared before close(), so that anything called back from there already finds the link closed.
  transport_ = nullptr;
  // Closing ends a wait in progress with failure.
  if (t) t->close();
  // Disconnecting comes last: done earlier, the failure signalled by close() would not reach
  // EndWait and the exchange would go on waiting.
  if (t) disconnect(t, nullptr, this, nullptr);
}

void ControllerLink::Attach(LinkTransport* t) {
  transport_ = t;
  connect(t, &LinkTransport::replyReceived, this, [this, t](const QByteArray& bytes) {
    // Bytes that arrive when no exchange is waiting are dropped.
    if (wait_ != Wait::Pending) return;
    if (!AnswersRequest(bytes)) {
      // A whole reply to some other request does not end the wait; the transport goes on reading
      // for the right one.
      t->resumeRead();
      return;
    }
    reply_ = bytes;
    EndWait(Wait::Reply);
  });
  connect(t, &LinkTransport::readFailed, this, [this] { EndWait(Wait::Failed); });
  // A transport from OpenWith may be deleted by its owner during a wait, which must then end too.
  connect(t, &QObject::destroyed, this, [this] { EndWait(Wait::Failed); });
}

bool ControllerLink::AnswersRequest(const QByteArray& reply) const {
  // A frame that is not whole cannot tell which request it answers: it ends
  // the wait, and the exchange reports it.
  if (reply.isEmpty()) return true;
  const auto* f = reinterpret_cast<const uint8_t*>(reply.constData());
  // Length and sum are checked before the command byte, so a damaged frame is never mistaken for a
  // reply to another request.
  if (!ReplyLengthMatches(reply.size(), f[0]) || FrameSum(f) != f[reply.size() - 1]) return true;
  if (f[1] != TxBuffer[1]) return false;
  // Without a matcher the command byte alone decides.
  return !match_ || !*match_ || (*match_)(f);
}

void ControllerLink::EndWait(Wait how) {
  // The first event decides the outcome; a failure signalled after the reply has arrived changes
  // nothing.
  if (wait_ != Wait::Pending) return;
  wait_ = how;
  // There is no loop yet when the wait ends inside beginRead().
  if (waitLoop_) waitLoop_->quit();
}

bool ControllerLink::IsOpen() const { return transport_ && transport_->isOpen(); }

bool ControllerLink::InitWinsock() {
  // The lookup runs once until DoneWinsock resets the flag. Nothing but the host's address list is
  // set up here, and the result is always true.
  if (winsockStarted_) return true;
  hostAddresses_ = addresses_ ? addresses_() : netif::localIPv4Addresses();
  // A configured address that this host does not have is replaced by the first one found. With an
  // empty list it is kept.
  if (!hostAddresses_.isEmpty() && !hostAddresses_.contains(settings_.SelfIP))
    settings_.SelfIP = hostAddresses_.first();
  winsockStarted_ = true;
  return true;
}

void ControllerLink::DoneWinsock() {
  winsockStarted_ = false;
  hostAddresses_.clear();
}

QList<LocalAddress> ControllerLink::ListLocalAddresses() {
  InitWinsock();
  // Queried again because InitWinsock returns early once started, and the list may have changed
  // since.
  hostAddresses_ = addresses_ ? addresses_() : netif::localIPv4Addresses();
  LocalAddressList.clear();
  // The first octet goes into the lowest byte: octets 1, 2, 3, 4 give 0x04030201.
  for (const IPv4& a : hostAddresses_)
    LocalAddressList.push_back({IPAddrToStr(a), uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 |
                                                    uint32_t(a[3]) << 24});
  return LocalAddressList;
}

void ControllerLink::FlushControllerArp() { arp::DeleteArpEntry(settings_.DestIP); }

// --- The exchange ---------------------------------------------------------------

bool ControllerLink::Transact(TransactMode mode, const ReplyMatch& matches) {
  if (busy_) return false;
  busy_ = true;
  // Points at the caller's object, so it is valid only during this call and is cleared right
  // after.
  match_ = &matches;
  const bool ok = TransactOnce(mode);
  match_ = nullptr;
  // Reset before the signal, so that a slot finds the link free. A directly connected slot runs
  // before the caller has read RxBuffer.
  busy_ = false;
  Q_EMIT exchangeEnded();
  return ok;
}

bool ControllerLink::TransactOnce(TransactMode mode) {
  // Cleared first, so that a failed exchange cannot leave the previous reply to be read.
  RxBuffer.fill(0);
  RxLength = 0;
  lastSent_ = false;
  const int n = TxBuffer[0];
  if (n + 1 >= FrameBufferSize) return false;  // no request is that long
  // The sum follows the last counted byte. With N = 1 the command is at byte 1, the sum at byte 2,
  // and three bytes are sent.
  TxBuffer[size_t(n) + 1] = FrameSum(TxBuffer.data());

  LinkTransport* t = transport_;
  // Old input is drained before sending; afterwards the new reply could be lost with it.
  if (t) t->drain();
  if (!t || !t->send(TxBuffer.data(), n + 2)) {
    if (ReportLinkErrors) boxes_.ShowError(kSendFailed);
    return false;
  }
  lastSent_ = true;
  // SendOnly returns false even after a good send; lastSent_ tells the two cases apart.
  if (mode == SendOnly) return false;

  // Set before beginRead(), because a reply or failure may arrive inside that call. The loop is
  // then skipped, since a quit before exec() would have no effect and the loop would not end.
  wait_ = Wait::Pending;
  reply_.clear();
  t->beginRead();
  if (wait_ == Wait::Pending) {
    QEventLoop loop;
    waitLoop_ = &loop;
    loop.exec();
    waitLoop_ = nullptr;
  }
  const QByteArray reply = std::exchange(reply_, QByteArray());
  const bool got = wait_ == Wait::Reply;
  wait_ = Wait::Idle;
  // A wait that ends without a reply shows no box here, even with ReportLinkErrors on; reporting
  // it is up to the request method.
  if (!got || reply.isEmpty()) return false;

  // The copy is limited to the buffer, but the length check below uses the full size, so an
  // overlong reply is still rejected.
  RxLength = int(std::min<qsizetype>(reply.size(), FrameBufferSize));
  std::memcpy(RxBuffer.data(), reply.constData(), size_t(RxLength));
  // One whole frame or nothing: a reply cut short or run on has no sum byte
  // where N says.
  if (!ReplyLengthMatches(reply.size(), RxBuffer[0])) {
    if (ReportLinkErrors) boxes_.ShowError(kBadSum);
    return false;
  }
  if (!CheckReplySum()) return false;
  // The link may have been closed while the loop ran, so transport_ is tested again.
  if (transport_) transport_->replyTaken();
  return true;
}

bool ControllerLink::CheckReplySum() {
  const int n = RxBuffer[0];
  // The bound is tested first, because N comes from the reply and places the sum byte.
  if (n + 1 < FrameBufferSize && FrameSum(RxBuffer.data()) == RxBuffer[size_t(n) + 1]) return true;
  if (ReportLinkErrors) boxes_.ShowError(kBadSum);
  return false;
}

template <typename Once>
bool ControllerLink::RunTries(int tries, Once&& once) {
  const bool saved = ReportLinkErrors;
  // Single failed tries stay silent, so the user sees at most one message, shown by the caller
  // after the setting is restored.
  ReportLinkErrors = false;
  Try last = Try::Retry;
  for (int i = 0; i < tries; ++i) {
    last = once();
    if (last != Try::Retry) break;
  }
  ReportLinkErrors = saved;
  return last == Try::Succeeded;
}

bool ControllerLink::RefuseWhileBusy(bool report) {
  if (!busy_) return false;
  if (report) boxes_.ShowError(BusyText());
  return true;
}

uint32_t ControllerLink::Digest() {
  if (LoginName.isEmpty()) return 0;
  // Zero means not computed yet, so code that changes the name or password must set
  // CredentialDigest back to 0, or the old digest goes on being sent.
  if (CredentialDigest == 0) CredentialDigest = CrcOfString(LoginName + QLatin1Char('=') + LinkPassword);
  return CredentialDigest;
}

// Writes a length byte and then the name without a terminator: "A.TXT" becomes 5 and five bytes.
// The rest of the field keeps the zeros from the caller's fill. The name is cut by characters
// first and by encoded bytes second, so it fits the field.
void ControllerLink::PutFileName(uint8_t* lengthByte, int fieldSize) {
  const QByteArray name = cp1251::encode(LinkFileName.left(MaxFileName)).left(fieldSize);
  *lengthByte = uint8_t(name.size());
  std::memcpy(lengthByte + 1, name.constData(), size_t(name.size()));
}

// --- Requests -------------------------------------------------------------------

bool ControllerLink::ReadIdentity(ControllerIdent& ident) {
  static const uint8_t none[ControllerIdent::Size] = {};
  if (RefuseWhileBusy(false)) {
    ident = ControllerIdent::FromBytes(none);
    return false;
  }
  TxBuffer.fill(0);
  TxBuffer[0] = 1;
  TxBuffer[1] = cmd::Identify;
  // The identity record fills bytes 2 to 24.
  const ReplyMatch whole = [](const uint8_t* r) { return r[0] >= 1 + ControllerIdent::Size; };
  const bool ok = RunTries(2, [&] { return Transact(AwaitReply, whole) ? Try::Succeeded : Try::Retry; });
  // A failed read gives a record made of zero bytes, so the caller never keeps an older identity.
  ident = ControllerIdent::FromBytes(ok ? RxBuffer.data() + 2 : none);
  return ok;
}

bool ControllerLink::FindControllerFile(int mode, uint32_t* size) {
  if (RefuseWhileBusy(ReportLinkErrors)) return false;
  TxBuffer.fill(0);
  TxBuffer[1] = cmd::FindFile;
  TxBuffer[2] = uint8_t(mode);
  PutFileName(&TxBuffer[48], MaxFileName);
  // The name is the last field, so N ends with it: five characters at bytes 49 to 53 give N = 53.
  TxBuffer[0] = uint8_t(48 + TxBuffer[48]);
  // The status word at bytes 3-4; a found file's size at bytes 31-34.
  const ReplyMatch shape = [](const uint8_t* r) { return r[0] >= 4 && (GetU16(r + 3) != 0 || r[0] >= 34); };
  uint16_t status = 0;
  const bool ok = RunTries(2, [&] {
    if (!Transact(AwaitReply, shape)) {
      status = 0;
      return Try::Retry;
    }
    status = GetU16(&RxBuffer[3]);
    return status == 0 ? Try::Succeeded : Try::Stop;
  });
  // The end of the file list and a missing reply return false without a box; only other status
  // words are reported.
  if (!ok && status != 0 && status != StatusEndOfFileList && ReportLinkErrors)
    boxes_.ShowError(QStringLiteral("Ошибка поиска файла. ") + LinkErrorText(status));
  if (ok && size) *size = GetU32(&RxBuffer[31]);
  return ok;
}

bool ControllerLink::ReadFileSegment(std::span<uint8_t> dest) {
  const QString prefix = QStringLiteral("Ошибка чтения файла. ");
  if (RefuseWhileBusy(true)) return false;
  // The bytes that must come: the whole segment, or what is left of the file.
  const uint64_t end = uint64_t(SegmentOffset) + SegmentSize;
  // For a file of 1000 bytes, offset 900 and segment size 128 the end would be 1028, so 100 bytes
  // are expected. An offset at or past the file's end expects none. The sum is 64 bits wide and
  // cannot wrap.
  const uint32_t expected = end > TransferSize ? (TransferSize > SegmentOffset ? TransferSize - SegmentOffset : 0)
                                               : SegmentSize;
  // dest needs room only for the expected bytes, which near the end of the file are fewer than
  // SegmentSize.
  if (SegmentSize > MaxSegment || expected > dest.size()) {
    boxes_.ShowError(prefix + QStringLiteral("Сегмент не помещается в буфер."));
    return false;
  }
  TxBuffer.fill(0);
  TxBuffer[0] = 27;
  TxBuffer[1] = cmd::ReadSegment;
  PutU32(&TxBuffer[2], SegmentOffset);
  PutU32(&TxBuffer[6], TransferSize);
  // The full segment size is requested even at the end of the file; the shorter count is checked
  // in the reply.
  TxBuffer[10] = SegmentSize;
  PutFileName(&TxBuffer[11], MaxFileName);
  PutU32(&TxBuffer[24], Digest());

  // A status stops the tries whatever follows it; data must be exactly the
  // bytes asked for, inside the reply.
  const ReplyMatch shape = [expected](const uint8_t* r) {
    if (r[0] < 3) return false;
    if (GetU16(r + 2) != 0) return true;
    // Data starts at byte 5, so 100 bytes need N to be at least 104.
    return r[0] >= 4 && r[4] == expected && 4 + r[4] <= r[0];
  };
  uint16_t status = 0;
  int count = 0;
  const bool ok = RunTries(3, [&] {
    const bool exchanged = Transact(AwaitReply, shape);
    // Zero stands for a missing reply as well as for success, so exchanged is needed to tell them
    // apart.
    status = exchanged ? GetU16(&RxBuffer[2]) : 0;
    LastStatus = status;
    if (status != 0) return Try::Stop;
    if (!exchanged) return Try::Retry;
    count = RxBuffer[4];
    return Try::Succeeded;
  });
  if (!ok) {
    boxes_.ShowError(prefix + LinkErrorText(status));
    return false;
  }
  // dest is written only after a good reply; on failure its contents stay as they were.
  std::memcpy(dest.data(), &RxBuffer[5], size_t(count));
  return true;
}

bool ControllerLink::WriteFileSegment(std::span<const uint8_t> source, uint32_t fileCrc) {
  const QString prefix = QStringLiteral("Ошибка записи файла. ");
  if (RefuseWhileBusy(true)) return false;
  if (SegmentSize > MaxSegment || SegmentSize > source.size()) {
    boxes_.ShowError(prefix + QStringLiteral("Сегмент больше буфера."));
    return false;
  }
  TxBuffer.fill(0);
  TxBuffer[1] = cmd::WriteSegment;
  PutFileName(&TxBuffer[2], MaxFileName);
  PutU32(&TxBuffer[15], SegmentOffset);
  PutU32(&TxBuffer[19], TransferSize);
  TxBuffer[23] = SegmentSize;
  std::memcpy(&TxBuffer[24], source.data(), SegmentSize);
  // The controller relies on both lengths: N counts two bytes past the last field.
  if (LoginName.isEmpty()) {
    // With 100 data bytes at 24 to 123, N is 125.
    TxBuffer[0] = uint8_t(SegmentSize + 25);
  } else {
    // With a login the frame has a fixed size: the digest is at 152 to 155 and the file sum at 156
    // to 159, so N is 161 however short the segment. Without a login fileCrc is not sent.
    TxBuffer[0] = 161;
    PutU32(&TxBuffer[152], Digest());
    PutU32(&TxBuffer[156], fileCrc);
  }
  const ReplyMatch shape = [](const uint8_t* r) { return r[0] >= 3; };  // the status word
  uint16_t status = 0;
  const bool ok = RunTries(3, [&] {
    const bool exchanged = Transact(AwaitReply, shape);
    status = exchanged ? GetU16(&RxBuffer[2]) : 0;
    LastStatus = status;
    if (status != 0) return Try::Stop;
    // A zero status is success only if a reply really came; otherwise the same segment is sent
    // again at the same offset.
    return exchanged ? Try::Succeeded : Try::Retry;
  });
  if (!ok) boxes_.ShowError(prefix + LinkErrorText(status));
  return ok;
}

bool ControllerLink::ReadMemory(uint16_t area, uint16_t address, uint8_t count, QByteArray* data) {
  const QString prefix = QStringLiteral("Ошибка чтения. ");
  if (RefuseWhileBusy(true)) return false;
  // The reply (6 + Count bytes after N) and its sum must fit the reply buffer.
  constexpr int maxCount = FrameBufferSize - 2 - 6;
  if (count > maxCount) {
    boxes_.ShowError(prefix + QStringLiteral("Запрошено больше %1 байт.").arg(maxCount));
    return false;
  }
  TxBuffer.fill(0);
  TxBuffer[0] = 10;
  TxBuffer[1] = cmd::ReadMemory;
  PutU16(&TxBuffer[2], address);
  PutU16(&TxBuffer[4], area);
  TxBuffer[6] = count;
  PutU32(&TxBuffer[7], Digest());
  // The echo of the request, then either Count data bytes or the refusal
  // word alone: a reply of another length answers another request.
  const auto refusal = [](const uint8_t* r) { return r[0] == 8 && GetU16(r + 7) == StatusAccessRefused; };
  // For a count of 16, N must be 22: six echoed bytes at 1 to 6, then data at 7 to 22. The
  // comparison can use TxBuffer because busy_ keeps other requests from refilling it during the
  // wait.
  const ReplyMatch shape = [this, count, refusal](const uint8_t* r) {
    // The length first: the echo is compared only in a frame that holds it.
    return (r[0] == 6 + count || refusal(r)) && std::memcmp(r + 1, &TxBuffer[1], 6) == 0;
  };
  uint16_t word = 0;
  const bool ok = RunTries(3, [&] {
    const bool exchanged = Transact(AwaitReply, shape);
    // After a good data reply these are simply the first data bytes; the word is used only when
    // the tries have failed.
    word = exchanged ? GetU16(&RxBuffer[7]) : 0;
    if (exchanged && refusal(RxBuffer.data())) return Try::Stop;
    return exchanged ? Try::Succeeded : Try::Retry;
  });
  if (!ok) {
    boxes_.ShowError(prefix + LinkErrorText(word));
    return false;
  }
  // data may be null, and it is left unchanged on failure.
  if (data) *data = QByteArray(reinterpret_cast<const char*>(&RxBuffer[7]), count);
  return true;
}

bool ControllerLink::ReadValue(uint16_t address, uint32_t& value) {
  // The caller gets 0 after any failure, including a busy link, so only the result tells it from a
  // real zero.
  value = 0;
  if (RefuseWhileBusy(false)) return false;
  TxBuffer.fill(0);
  TxBuffer[0] = 3;
  TxBuffer[1] = cmd::ReadValue;
  PutU16(&TxBuffer[2], address);
  const ReplyMatch shape = [](const uint8_t* r) { return r[0] >= 7; };  // the value at bytes 4-7
  const bool ok = RunTries(2, [&] { return Transact(AwaitReply, shape) ? Try::Succeeded : Try::Retry; });
  if (ok) value = GetU32(&RxBuffer[4]);
  return ok;
}

bool ControllerLink::SetControllerTime() {
  if (RefuseWhileBusy(ReportLinkErrors)) return false;
  // The clock is read once, so date and time belong to the same instant even around midnight.
  const QDateTime now = clock_();
  const QDate d = now.date();
  const QTime t = now.time();
  TxBuffer.fill(0);
  TxBuffer[0] = 8;
  TxBuffer[1] = cmd::SetClock;
  // Milliseconds within the minute: 42.5 seconds give 42500, and the largest value, 59999, still
  // fits 16 bits.
  PutU16(&TxBuffer[2], uint16_t(t.second() * 1000 + t.msec()));
  TxBuffer[4] = uint8_t(t.minute());
  TxBuffer[5] = uint8_t(t.hour());
  TxBuffer[6] = uint8_t(d.day());
  TxBuffer[7] = uint8_t(d.month());
  // One byte holds the years 2000 to 2255.
  TxBuffer[8] = uint8_t(d.year() - 2000);
  // Sent once without RunTries, since a repeat would carry an outdated time. ReportLinkErrors
  // therefore stays as set, and Transact may show its own boxes.
  return Transact(AwaitReply);
}

bool ControllerLink::SendCommandOnly(uint8_t command) {
  if (RefuseWhileBusy(ReportLinkErrors)) return false;
  TxBuffer.fill(0);
  TxBuffer[0] = 1;
  TxBuffer[1] = command;
  Transact(SendOnly);
  // Transact's result is useless for SendOnly, so the send flag is returned: true means the frame
  // went out, not that the controller acted on it.
  return lastSent_;
}

bool ControllerLink::RebootController() { return SendCommandOnly(cmd::Restart); }
bool ControllerLink::EnterProgramMode() { return SendCommandOnly(cmd::ProgramMode); }
