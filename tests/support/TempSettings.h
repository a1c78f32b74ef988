#pragma once

#include <QTemporaryDir>
#include <memory>

#include "base/SettingsStore.h"

// A settings store in a fresh temporary folder, gone with the test.
struct TempSettings {
  QTemporaryDir dir;
  std::unique_ptr<SettingsStore> store =
      std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
  SettingsStore& operator*() { return *store; }
  SettingsStore* operator->() { return store.get(); }
};
