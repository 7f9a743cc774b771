#pragma once
// The user's protected storage for secrets (the remembered login password):
// the desktop's secret service through QtKeychain in the program, an
// in-memory store in tests. Secrets never go to a file in the clear.

#include <QString>

class ISecretStore {
public:
  enum class Result {
    Ok,
    NotFound,     // nothing stored under the key
    Unavailable,  // no secret service answered, or it refused
  };

  virtual ~ISecretStore() = default;
  virtual Result read(const QString& key, QString& secret) = 0;
  virtual Result write(const QString& key, const QString& secret) = 0;
  // Removing a key that holds nothing is Ok.
  virtual Result remove(const QString& key) = 0;
};

// The desktop's secret service (Secret Service API, KWallet) through
// QtKeychain. Each call waits for its job in a local event loop for at most
// timeoutMs; a service that never answers makes the store unavailable for
// the rest of the run, so later calls do not wait again. The plain-text
// fallback of QtKeychain is never used.
class KeychainSecretStore : public ISecretStore {
public:
  static constexpr int DefaultTimeoutMs = 30000;  // room for a keyring unlock prompt

  explicit KeychainSecretStore(QString service, int timeoutMs = DefaultTimeoutMs);

  Result read(const QString& key, QString& secret) override;
  Result write(const QString& key, const QString& secret) override;
  Result remove(const QString& key) override;

private:
  QString service_;
  int timeoutMs_;
  bool timedOut_ = false;
};
