#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "InstallLayout.h"
#include "app/AppIcon.h"
#include "app/Form1.h"
#include "app/ProgramFolder.h"
#include "app/QtPrompts.h"
#include "app/WindowCommandLine.h"
#include "base/CommandLineTexts.h"
#include "base/HeapTuning.h"
#include "base/SettingsStore.h"
#include "base/Yield.h"
#include "host/BuiltInHost.h"
#include "host/StoredDecks.h"
#include "store/DeckStore.h"

namespace {
const QString programName = QStringLiteral("deckscour");
// The exit status after a command-line mistake, as deckscour-find's.
constexpr int usageMistake = 2;

void print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// Prints the help or the version; true when that is all the command line asks for.
bool printedHelpOrVersion(const WindowCommandLine& commandLine) {
  if (commandLine.mode == WindowCommandLine::Mode::Help) print(stdout, windowUsage());
  if (commandLine.mode == WindowCommandLine::Mode::Version) print(stdout, versionText(programName));
  return commandLine.mode == WindowCommandLine::Mode::Help ||
         commandLine.mode == WindowCommandLine::Mode::Version;
}
}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer before the window connects to a display.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (printedHelpOrVersion(parseWindowCommandLine(arguments, QString()))) return EXIT_SUCCESS;

  keepFreedHeapMemory();
  QApplication app(argc, argv);
  // QApplication has taken out the options meant for Qt by now.
  const WindowCommandLine commandLine =
      parseWindowCommandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());
  if (commandLine.mode == WindowCommandLine::Mode::Mistake) {
    print(stderr, usageErrorText(programName, commandLine.whatIsWrong));
    return usageMistake;
  }
  QApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QApplication::setApplicationName(QStringLiteral("Deckscour"));
  // Lets the desktop match the window with its entry (icon, name) on Wayland too.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(InstallLayout::appId));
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
    store = StoredDecks::openUserStore(settings,
                                       [](const QString& text) { qWarning("%s", qUtf8Printable(text)); });
  BuiltInHostFactory hosts(nullptr, systemFiles(), store);
  Form1Services services{prompts,
                         settings,
                         hosts,
                         programFolderFor(QCoreApplication::applicationDirPath()),
                         [] { return static_cast<int>(QRandomGenerator::global()->bounded(100)) + 1; },
                         [](const QUrl& url) { return QDesktopServices::openUrl(url); },
                         [&hosts](SlideShower* viewer) { hosts.setShower(viewer); }};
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
  // Paths from the command line (a desktop's "Open with") arrive as a drop
  // would: once the window is up, from its event loop.
  if (!commandLine.paths.isEmpty())
    QTimer::singleShot(0, &window, [&window, paths = commandLine.paths] { window.addDroppedPaths(paths); });
  return QApplication::exec();
}
