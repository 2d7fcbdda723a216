// One app per user: the lock between two instances in one process, and the real app binary started
// twice, the second start showing the first one's window and ending; a lock left by a killed app
// is taken over.
#include "tray/single_instance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

TEST(SingleInstance, OnlyOneHoldsTheFolderUntilItEnds) {
  QTemporaryDir folder;
  auto first = std::make_unique<SingleInstance>(folder.path());
  ASSERT_TRUE(first->claim());
  EXPECT_TRUE(QFile::exists(first->socketPath()));
  SingleInstance second(folder.path());
  EXPECT_FALSE(second.claim());
  // Another folder (another user's temporary folder) has its own instance.
  QTemporaryDir other;
  EXPECT_TRUE(SingleInstance(other.path()).claim());
  first.reset();
  EXPECT_TRUE(second.claim());
}

class AppStartedTwice : public testing::Test {
 protected:
  std::unique_ptr<QProcess> start() {
    auto app = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("OSTRIVEL_SYSTEM_ROOT"), tmp.filePath(QStringLiteral("root")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app->setProcessEnvironment(env);
    app->start(QStringLiteral(OSTRIVEL_APP_BINARY), {});
    EXPECT_TRUE(app->waitForStarted(10000));
    return app;
  }
  // The running app listens for later starts.
  bool listening() const {
    return QTest::qWaitFor([&] { return QFile::exists(SingleInstance(tmp.path()).socketPath()); }, 20000);
  }
  static void end(QProcess& app) {
    if (app.state() == QProcess::NotRunning) return;
    app.terminate();
    if (!app.waitForFinished(10000)) app.kill();
    app.waitForFinished(5000);
  }

  QTemporaryDir tmp;
};

TEST_F(AppStartedTwice, TheSecondStartShowsTheRunningWindowAndEnds) {
  auto first = start();
  ASSERT_TRUE(listening());
  auto second = start();
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
  QByteArray log;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    log += first->readAllStandardError();
    return log.contains("[App] Started again: showing the window");
  }, 5000)) << log.toStdString();
  EXPECT_EQ(first->state(), QProcess::Running);

  // The first one dies without a chance to clean up: the next start takes its place.
  ::kill(pid_t(first->processId()), SIGKILL);
  ASSERT_TRUE(first->waitForFinished(5000));
  auto third = start();
  EXPECT_FALSE(third->waitForFinished(3000)) << third->readAllStandardError().toStdString();
  EXPECT_EQ(third->state(), QProcess::Running);
  end(*third);
}

}  // namespace
