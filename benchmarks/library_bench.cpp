// Opening the device-type list of a Modbus library of 500 type files (each a
// full description with catalogues, about 2 KB of code page 1251), beside
// reading the same files' bytes; "vs_bytes" is the first's time over the
// second's, from interleaved rounds.
#include "devices/device_library.h"
#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int Files = 500;

QString typeFile(int n) {
  QString text = QStringLiteral("; Тип %1\r\n[Устройства]\r\nПЛК-%1=\r\n").arg(n);
  text += QStringLiteral("[Таблица ТС]\r\n1_Адрес=$0010\r\n1_Количество=16\r\n1_Функция=2\r\n");
  text += QStringLiteral("[Таблица ТИ]\r\n1_Тип=2\r\n1_Адрес=$0200\r\n1_Количество=32\r\n1_Функция=4\r\n");
  text += QStringLiteral("[Журнал Системы]\r\nАдрес1=$1000\r\nАдрес2=$1001\r\nИнтервал=8\r\nЗаписей=100\r\nСтрока=КД\r\n");
  text += QStringLiteral("[Список ТС]\r\n");
  for (int k = 0; k < 16; ++k) text += QStringLiteral("$%1=Сигнал %2 устройства\r\n").arg(0x10 + k, 4, 16, QLatin1Char('0')).arg(k);
  text += QStringLiteral("[Список ТИ]\r\n");
  for (int k = 0; k < 16; ++k) text += QStringLiteral("$%1=Измерение %2\r\n").arg(0x200 + 2 * k, 4, 16, QLatin1Char('0')).arg(k);
  text += QStringLiteral("[Список Событий]\r\n");
  for (int k = 1; k <= 20; ++k) text += QStringLiteral("%1=Событие %1\r\n").arg(k);
  return text;
}

const QString& folder() {
  static QTemporaryDir dir;
  static const QString path = [] {
    QDir(dir.path()).mkpath(QStringLiteral("MODBUS"));
    const QString p = dir.path() + QStringLiteral("/MODBUS/");
    for (int n = 0; n < Files; ++n) {
      QFile f(p + QStringLiteral("ПЛК-%1.ini").arg(n));
      if (f.open(QIODevice::WriteOnly)) f.write(cp1251::encode(typeFile(n)));
    }
    return p;
  }();
  return path;
}

// What any reader of the folder must do: list it and read every file.
qint64 readBytes() {
  qint64 total = 0;
  const QDir dir(folder());
  for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) total += f.readAll().size();
  }
  return total;
}

// The library lives for the run: only opening it is timed, not freeing it.
double openTypeList(int& types) {
  DeviceLibrary lib(folder());
  const auto start = std::chrono::steady_clock::now();
  lib.Load();
  types = int(lib.TypeNames().size());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double readSeconds() {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(readBytes());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadLibraryBytes(benchmark::State& state) {
  qint64 bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = readBytes());
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ReadLibraryBytes)->Unit(benchmark::kMillisecond);

void BM_OpenTypeList(benchmark::State& state) {
  int types = 0;
  for (auto _ : state) state.SetIterationTime(openTypeList(types));
  if (types != Files) state.SkipWithError("the library did not list every type");
  // Interleaved rounds, so that both see the same cache and load.
  double open = 0, read = 0;
  for (int round = 0; round < 20; ++round) {
    open += openTypeList(types);
    read += readSeconds();
  }
  state.counters["vs_bytes"] = open / read;
}
BENCHMARK(BM_OpenTypeList)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
