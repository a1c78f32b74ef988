#pragma once

#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

#include "app/Form1.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/TempSettings.h"
#include "ui_Form1.h"

// The real main window over fakes: scripted prompts, a temporary settings
// store, a scripted host, an empty program folder of its own, a fixed
// one-in-a-hundred draw and a record of the addresses handed to the desktop.
struct Form1Harness {
  FakePrompts prompts;
  TempSettings settings;
  FakeHostFactory hosts;
  QTemporaryDir programFolder;
  int draw = 1;
  std::vector<QUrl> openedUrls;
  std::unique_ptr<Form1> window;

  Form1& make() {
    window = std::make_unique<Form1>(Form1Services{prompts, *settings, hosts, programFolder.path(),
                                                   [this] { return draw; },
                                                   [this](const QUrl& url) {
                                                     openedUrls.push_back(url);
                                                     return true;
                                                   }});
    return *window;
  }
  // Constructs the window and runs its start-up; the result is Form_Load's.
  bool load() {
    make();
    return window->Form_Load();
  }
  Ui::Form1& ui() { return window->ui(); }
  QString stored(const char* key) { return settings->read(QLatin1String(key), QStringLiteral("<absent>")); }
};
