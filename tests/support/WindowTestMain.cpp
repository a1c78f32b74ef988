#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

// The test programs of the window run with a QApplication (offscreen unless
// told otherwise) and with settings kept away from the user's own.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
