#include <QApplication>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "app/AppIcon.h"
#include "app/Form1.h"
#include "app/QtPrompts.h"
#include "base/SettingsStore.h"
#include "base/Yield.h"
#include "host/BuiltInHost.h"
#include "store/DeckStore.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QApplication::setApplicationName(QStringLiteral("Deckscour"));
  QApplication::setWindowIcon(appIcon());

  QtPrompts prompts;
  SettingsStore settings;
  // Decks read are kept in the deck store, so that the next start searches
  // them without reading them again; trouble with the store is only noted.
  bool useStore = true;  // also when the setting is no Boolean
  try {
    useStore = SettingsStore::toBool(settings.read(QLatin1String(SettingsKey::UseDeckStore)));
  } catch (const std::exception&) {
  }
  std::shared_ptr<DeckStore> store;
  if (useStore)
    store = DeckStore::open(DeckStore::defaultFile(), DeckStore::maxBytesSetting(settings),
                            [](const QString& text) { qWarning("%s", qUtf8Printable(text)); });
  BuiltInHostFactory hosts(nullptr, store);
  Form1Services services{prompts,
                         settings,
                         hosts,
                         QCoreApplication::applicationDirPath(),
                         [] { return static_cast<int>(QRandomGenerator::global()->bounded(100)) + 1; },
                         [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
  Form1 window(services);
  prompts.setOwner(&window);

  // Closing the window ends the program at once, also in the middle of a long
  // operation that lets events run: it does not go on behind a closed window.
  // Every setting has been written when it changed, so nothing is lost.
  bool shown = false;
  setYieldHandler([&] {
    QCoreApplication::processEvents();
    if (shown && !window.isVisible()) {
      std::fflush(nullptr);
      std::_Exit(EXIT_SUCCESS);
    }
  });

  if (!window.Form_Load()) return EXIT_SUCCESS;
  window.show();
  shown = true;
  return QApplication::exec();
}
