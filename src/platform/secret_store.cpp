#include "platform/secret_store.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// What a job reported; shared with its finished handler, which may run after
// the caller stopped waiting.
struct Outcome {
  bool done = false;
  QKeychain::Error error = QKeychain::OtherError;
  QString text;
};

ISecretStore::Result resultOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError: return ISecretStore::Result::Ok;
    case QKeychain::EntryNotFound: return ISecretStore::Result::NotFound;
    default: return ISecretStore::Result::Unavailable;
  }
}

// Starts the job (which deletes itself once finished) and waits for it.
// false when it did not finish in time.
bool runJob(QKeychain::Job* job, int timeoutMs, Outcome& result) {
  auto outcome = std::make_shared<Outcome>();
  QEventLoop loop;
  QPointer<QEventLoop> waiting(&loop);
  QObject::connect(job, &QKeychain::Job::finished, [outcome, waiting](QKeychain::Job* j) {
    outcome->done = true;
    outcome->error = j->error();
    if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j); r && j->error() == QKeychain::NoError)
      outcome->text = r->textData();
    if (waiting) waiting->quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);  // never a plain-text file
  job->start();
  // The dialog that asked stays inert meanwhile: no second click starts a second job.
  if (!outcome->done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  result = *outcome;
  return outcome->done;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {}

ISecretStore::Result KeychainSecretStore::read(const QString& key, QString& secret) {
  if (timedOut_) return Result::Unavailable;
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(key);
  Outcome out;
  if (!runJob(job, timeoutMs_, out)) {
    timedOut_ = true;
    return Result::Unavailable;
  }
  const Result r = resultOf(out.error);
  if (r == Result::Ok) secret = out.text;
  return r;
}

ISecretStore::Result KeychainSecretStore::write(const QString& key, const QString& secret) {
  if (timedOut_) return Result::Unavailable;
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(key);
  job->setTextData(secret);
  Outcome out;
  if (!runJob(job, timeoutMs_, out)) {
    timedOut_ = true;
    return Result::Unavailable;
  }
  const Result r = resultOf(out.error);
  return r == Result::NotFound ? Result::Unavailable : r;
}

ISecretStore::Result KeychainSecretStore::remove(const QString& key) {
  if (timedOut_) return Result::Unavailable;
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(key);
  Outcome out;
  if (!runJob(job, timeoutMs_, out)) {
    timedOut_ = true;
    return Result::Unavailable;
  }
  const Result r = resultOf(out.error);
  return r == Result::NotFound ? Result::Ok : r;
}
