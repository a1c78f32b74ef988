#include "files/PresentationListFillers.h"

#include <QDir>

#include "base/ErrorTrap.h"
#include "base/MousePointer.h"
#include "base/PathHelpers.h"
#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "files/FolderFiles.h"
#include "files/FolderWalk.h"
#include "files/PresentationListModel.h"
#include "files/SampleFiles.h"

namespace {
// The system's, in which the dialogs and the file manager give paths.
const QChar separator = QDir::separator();

// The numbered statements of a walk: through the trap when there is one; without
// one a failing step is skipped and a failing test counts as false.
class FillerSteps : public WalkSteps {
 public:
  explicit FillerSteps(ErrorTrap* trap) : m_trap(trap) {}
  bool run(int line, const QString&, const std::function<void()>& statement) override {
    if (m_trap) return m_trap->run(line, statement);
    try {
      statement();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  bool test(int line, const QString&, const std::function<bool()>& condition) override {
    if (m_trap) return m_trap->test(line, condition);
    try {
      return condition();
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  ErrorTrap* m_trap;
};

// A dropped path counts as a folder when it names a directory. A path ending
// in a separator is taken without it, except the root, which (like a whole
// disk) is appended as an entry of its own rather than scanned.
QString droppedFolder(const QString& path) {
  QString folder = path;
  while (folder.size() > 1 && folder.endsWith(separator)) folder.chop(1);
  if (IsRootFolder(folder) || !IsFolder(folder)) return QString();
  return folder;
}
}  // namespace

QString PresentationListFillers::tooManyFilesText() {
  return QStringLiteral(
      "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
}

QString PresentationListFillers::extensionPrompt() {
  return QStringLiteral(
      "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, "
      "etc.)");
}

QString PresentationListFillers::sampleFolderQuestion() {
  return QStringLiteral(
      "Would you like this software to open the folder where these sample files are stored (so that you "
      "can view them before working with them)?");
}

bool PresentationListFillers::tooManyFiles(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  // As the dialog's buffer holds them: the folder, then each name, each
  // followed by one separator.
  const QString& first = paths.first();
  qsizetype length = first.lastIndexOf(separator) + 1;
  for (const QString& path : paths) length += path.size() - path.lastIndexOf(separator) - 1 + 1;
  return length > dialogBufferLength;
}

void PresentationListFillers::addByDialog(ErrorTrap& trap) {
  QStringList chosen;
  trap.run(112, [&] { chosen = m_s.prompts.openFiles(dialogTitle(), dialogFilter()); });
  if (tooManyFiles(chosen)) {
    m_s.prompts.message(tooManyFilesText(), m_s.appTitle(), Prompts::Buttons::Ok, Prompts::Icon::None);
    return;
  }
  if (chosen.isEmpty()) return;  // 114: cancelled
  if (chosen.size() == 1) {
    // One file: exactly as the dialog returned it.
    trap.run(120, [&] { m_s.list.append(chosen.first()); });
    return;
  }
  for (const QString& chosenPath : chosen) {  // 126
    QString path = chosenPath;                // 136: folder, separator, name
    trap.run(138, [&] { path = NormalizePath(path); });
    trap.run(140, [&] { m_s.list.append(path); });
  }
}

void PresentationListFillers::addAllInFolder(ErrorTrap& trap) {
  QString answer;
  trap.run(100, [&] {
    answer = m_s.prompts.input(extensionPrompt(), m_s.appTitle(),
                               m_s.settings.read(QLatin1String(SettingsKey::Extension)));
    if (!answer.isEmpty()) m_s.settings.write(QLatin1String(SettingsKey::Extension), answer);
  });
  if (answer.isEmpty()) return;  // 102

  QString folder;
  trap.run(104, [&] {
    folder = m_s.prompts.browseForFolder(QStringLiteral("Please select folder:"),
                                         m_s.settings.read(QLatin1String(SettingsKey::LastFolder)));
  });
  if (folder.isEmpty()) return;  // 106
  trap.run(334, [&] { m_s.settings.write(QLatin1String(SettingsKey::LastFolder), folder); });

  trap.run(112, [&] { m_s.setMousePointer(MousePointer::Hourglass); });
  // The answer exactly as typed: "*" gives "*.*", every file.
  addFolderTree(folder, QStringLiteral("*.") + answer, &trap);
  trap.run(136, [&] { m_s.setMousePointer(MousePointer::Default); });
}

void PresentationListFillers::addFolderTree(const QString& folder, const QString& pattern, ErrorTrap* trap) {
  FillerSteps steps(trap);
  walkFolderFiles(
      folder, [&](const QString& name) { return matchesWildcard(name, pattern); }, m_s.prompts, steps,
      [&](const QString& path) { m_s.list.append(path); });
}

void PresentationListFillers::addDropped(const QStringList& paths) {
  for (const QString& given : paths) {
    // In the system's form, as the file manager gives them on Windows too.
    const QString path = QDir::toNativeSeparators(given);
    const QString folder = droppedFolder(path);
    if (!folder.isEmpty())
      addFolderTree(folder, QStringLiteral("*.*"), nullptr);
    else
      m_s.list.append(path);
  }
}

void PresentationListFillers::loadSampleFiles() {
  // A missing record reads as "False", which names no file once unscrambled.
  const QString stored =
      m_s.settings.read(QLatin1String(SettingsKey::Snapshot), SettingsStore::boolText(false));
  const QString record = UnscrambleText(stored, sampleRecordKey(m_s.settings));
  const QStringList pieces = record.isEmpty() ? QStringList() : record.split(u'|');
  for (const QString& piece : pieces)
    if (PathExists(piece) && !ListContains(m_s.list.texts(), piece)) m_s.list.append(piece);

  if (m_s.prompts.message(sampleFolderQuestion(), m_s.appTitle(), Prompts::Buttons::YesNo) ==
      Prompts::Answer::Yes)
    m_s.openUrl(QUrl::fromLocalFile(samplesFolderOf(m_s.programFolder) + separator));
}
