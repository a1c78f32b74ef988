#include "app/SettingsStore.h"
#include "app/gui/Form1.h"
#include "app/gui/QtPrompts.h"
#include "search/host/BuiltInHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QUrl>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QApplication::setApplicationName(QStringLiteral("Deckscour"));

  QtPrompts prompts;
  SettingsStore settings;
  BuiltInHostFactory hosts;
  Form1Services services{prompts,
                         settings,
                         hosts,
                         QCoreApplication::applicationDirPath(),
                         [] { return static_cast<int>(QRandomGenerator::global()->bounded(100)) + 1; },
                         [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
  Form1 window(services);
  prompts.setOwner(&window);
  if (!window.Form_Load()) return 0;
  window.show();
  return QApplication::exec();
}
