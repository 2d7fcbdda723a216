#pragma once

#include <QString>
#include <functional>

#include "screen_driver.h"

class ProviderContainer;

// What a first-time user does, step by step, through the real screens: the setup view, Start
// Setup and the (simulated) administrator prompt, the home screen, importing a link, connecting,
// watching the connected time count, disconnecting, the settings. Each step waits for what the
// screens must show, prints the state it reached as a line beginning with "state: " and saves a
// screenshot.
class DemoFlow {
 public:
  DemoFlow(ScreenDriver& screen, ProviderContainer& container, QString link);

  // 0 when every step passed; otherwise prints the failed step and the reason and returns 1.
  int run();

 private:
  void step(const QString& name, const std::function<void()>& body);
  void reached(const QString& state, const QString& screenshotName);

  void setup();
  void startSetup();
  void administratorPrompt();
  void home();
  void importLink();
  void connect();
  void disconnect();
  void settings();
  // The failure the setup view shows, if any.
  QString gateError() const;
  // The connected time as the time box shows it.
  QString timeShown() const;

  ScreenDriver& m_screen;
  ProviderContainer& m_container;
  const QString m_link;
};
