// Entry point for tests that need Qt's GUI side (fonts, windows): one QGuiApplication for the run.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
