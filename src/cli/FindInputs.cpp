#include "cli/FindInputs.h"

#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "files/FileAttributes.h"
#include "files/FolderWalk.h"

namespace {
constexpr QChar separator = u'/';
}  // namespace

Prompts::Answer LinePrompts::message(const QString& text, const QString&, Buttons, Icon) {
  m_line(oneLine(text));
  return Answer::Ok;
}

QString LinePrompts::oneLine(const QString& text) {
  QString line = text.section(QStringLiteral("\r\r"), 0, 0);
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line.trimmed();
}

const QStringList& FindInputs::presentationExtensions() {
  static const QStringList extensions{QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("pptm"),
                                      QStringLiteral("pps"), QStringLiteral("ppsx"), QStringLiteral("ppsm"),
                                      QStringLiteral("pot"), QStringLiteral("potx"), QStringLiteral("potm"),
                                      QStringLiteral("odp"), QStringLiteral("otp")};
  return extensions;
}

FindInputs::FindInputs(QStringList extensions) {
  for (const QString& e : extensions) m_patterns << QStringLiteral("*.") + e;
}

bool FindInputs::matches(const QString& name) const {
  if (m_patterns.isEmpty()) {
    // Exactly the known extensions: "*.ppt" alone would also take .pptx.bak-like names.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && presentationExtensions().contains(name.mid(dot + 1), Qt::CaseInsensitive);
  }
  for (const QString& pattern : m_patterns)
    if (MatchesWildcard(name, pattern)) return true;
  return false;
}

void FindInputs::expand(const QString& path, const std::function<void(const QString&)>& file,
                        const std::function<void(const QString&)>& report) const {
  QString folder = path;
  while (folder.size() > 1 && folder.endsWith(separator)) folder.chop(1);
  if (!IsFolder(folder)) {
    file(path);
    return;
  }

  // The walk as the folder button runs it; its reports become lines.
  LinePrompts prompts([&](const QString& line) { report(QStringLiteral("deckscour-find: ") + line); });
  QStringList work{folder + separator};
  GetSubDirectories2016(work, true, prompts);
  for (QString f : work) {
    f.chop(1);
    QStringList names;
    try {
      names = ListFolderFiles(f, QStringLiteral("*.*"));
    } catch (const std::exception& e) {
      report(QStringLiteral("%1: %2").arg(f.isEmpty() ? QString(separator) : f, describeFailure(e)));
      continue;
    }
    for (const QString& name : names) {
      if (name.startsWith(u'~') || !matches(name)) continue;  // lock files of open documents
      // The listing holds existing files only; hidden ones have names starting with a dot.
      const QString candidate = f + separator + name;
      bool taken = true;
      if (name.startsWith(u'.')) {
        try {
          taken = fileAttributes(candidate) != FileAttribute::HiddenArchiveFile;
        } catch (const std::exception&) {
          // Gone since it was listed: reading it says so.
        }
      }
      if (taken) file(NormalizePath(candidate));
    }
  }
}
