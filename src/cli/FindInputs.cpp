#include "cli/FindInputs.h"

#include <algorithm>

#include "base/AsciiBytes.h"
#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "base/TextFind.h"
#include "files/FolderFiles.h"
#include "files/FolderWalk.h"

namespace {
constexpr QChar separator = u'/';

// The walk's steps for a program without a window: a failure becomes a line
// naming what it was about; a test that fails counts as true (a file gone
// since it was listed is taken, and reading it says so).
class LineSteps : public WalkSteps {
 public:
  explicit LineSteps(const std::function<void(const QString&)>& report) : m_report(report) {}
  bool run(int, const QString& subject, const std::function<void()>& statement) override {
    try {
      statement();
      return true;
    } catch (const std::exception& e) {
      m_report(QStringLiteral("%1: %2").arg(subject, describeFailure(e)));
      return false;
    }
  }
  bool test(int, const QString&, const std::function<bool()>& condition) override {
    try {
      return condition();
    } catch (const std::exception&) {
      return true;
    }
  }

 private:
  const std::function<void(const QString&)>& m_report;
};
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
    if (dot < 0) return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    if (!isAsciiText(extension)) return presentationExtensions().contains(extension, Qt::CaseInsensitive);
    // In ASCII, as most are, ignoring case is comparing in lower case (the
    // known extensions are), and every one of them is three or four letters.
    if (extension.size() < 3 || extension.size() > 4) return false;
    char lower[4];
    for (qsizetype i = 0; i < extension.size(); ++i)
      lower[i] = static_cast<char>(asciiLower(extension[i].unicode()));
    const QLatin1StringView lowered(lower, extension.size());
    return std::any_of(presentationExtensions().cbegin(), presentationExtensions().cend(),
                       [&](const QString& known) { return known == lowered; });
  }
  for (const QString& pattern : m_patterns)
    if (matchesWildcard(name, pattern)) return true;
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
  LineSteps steps(report);
  walkFolderFiles(
      folder, [this](const QString& name) { return matches(name); }, prompts, steps, file);
}
