#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class ErrorTrap;
class Prompts;
class SettingsStore;
class PresentationListModel;

// Everything that adds entries to the presentation list: the open dialog, the
// folder scan, dropped files and folders, and the sample files. The window's
// handlers open their error traps and call in here.
class PresentationListFillers {
 public:
  struct Services {
    Prompts& prompts;
    SettingsStore& settings;
    PresentationListModel& list;
    QString programFolder;
    std::function<QString()> appTitle;         // the short application title
    std::function<void(int)> setMousePointer;  // the window pointer: 0 default, 11 busy
    std::function<bool(const QUrl&)> openUrl;  // hands a folder to the desktop
  };

  explicit PresentationListFillers(Services services) : m_s(std::move(services)) {}

  // The open dialog (multi-select); its paths in the dialog's order. A
  // selection longer than the dialog's buffer adds nothing and says so.
  void addByDialog(ErrorTrap& trap);
  // Asks for an extension and a folder, then adds every matching file of the
  // folder and of the folders below it, with the busy pointer shown.
  void addAllInFolder(ErrorTrap& trap);
  // Dropped paths in drop order: folders are walked (every file), anything
  // else is appended exactly as dropped.
  void addDropped(const QStringList& paths);
  // Adds the recorded sample files that exist and are not listed yet, then
  // offers to open the samples folder.
  void loadSampleFiles();

  // Appends every qualifying file of `folder` and the folders below it whose
  // name matches `pattern` (names starting with '~' and writable regular
  // dot-files are skipped). Numbered statements run through `trap`; without
  // one (a drop) a step that fails is skipped.
  void addFolderTree(const QString& folder, const QString& pattern, ErrorTrap* trap);

  static QString dialogTitle() { return QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"); }
  // The two choices PowerPoint users know first, then the OpenDocument decks the readers take too.
  static QString dialogFilter() {
    return QStringLiteral(
        "PowerPoint Files (*.p*)|*.p*|All Files (*.*)|*.*|OpenDocument Presentations (*.odp "
        "*.otp)|*.odp;*.otp|");
  }
  static QString tooManyFilesText();
  static QString extensionPrompt();
  static QString sampleFolderQuestion();
  // The dialog's file-name buffer: the folder and every name, each followed
  // by one separator, must fit in it.
  static constexpr qsizetype dialogBufferLength = 30000;
  // Whether a selection overflows that buffer.
  static bool tooManyFiles(const QStringList& paths);

 private:
  Services m_s;
};
