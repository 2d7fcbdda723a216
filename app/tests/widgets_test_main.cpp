// Entry point for tests that need Qt Widgets (the menu bar item's menu): one QApplication for the run.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
