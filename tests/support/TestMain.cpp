#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

// The test programs of the core (no window) run with a QCoreApplication and
// with settings kept away from the user's own.
int main(int argc, char** argv) {
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
