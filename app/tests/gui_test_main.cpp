// Entry point for tests of the screens' C++ side: one QGuiApplication for the whole run (the
// offscreen platform, set by CTest), no window unless a test makes one.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
