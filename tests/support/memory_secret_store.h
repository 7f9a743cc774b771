#pragma once
// A secret store for tests: a map in memory that can play an absent secret
// service, and counts what it was asked.

#include "platform/secret_store.h"

#include <QMap>

class MemorySecretStore : public ISecretStore {
public:
  Result read(const QString& key, QString& secret) override {
    ++reads;
    if (!available) return Result::Unavailable;
    auto it = secrets.constFind(key);
    if (it == secrets.constEnd()) return Result::NotFound;
    secret = *it;
    return Result::Ok;
  }
  Result write(const QString& key, const QString& secret) override {
    ++writes;
    if (!available) return Result::Unavailable;
    secrets[key] = secret;
    return Result::Ok;
  }
  Result remove(const QString& key) override {
    ++removes;
    if (!available) return Result::Unavailable;
    secrets.remove(key);
    return Result::Ok;
  }

  QMap<QString, QString> secrets;
  bool available = true;
  int reads = 0;
  int writes = 0;
  int removes = 0;
};
