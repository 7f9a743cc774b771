#include "support/test_home.h"

#include <QApplication>
#include <gtest/gtest.h>

// Fontconfig keeps the fallback fonts it finds for unusual characters (a
// damaged name in a file) until the process ends: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  OwnTestHome home;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
