#include "app/DesktopApplication.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {
// The look-up reads a few small files; a tool that takes longer than this is not waited for.
constexpr int answerTimeoutMs = 3000;
}  // namespace

bool desktopHasApplicationFor(const QString& path) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return true;
  const QString type = QMimeDatabase().mimeTypeForFile(path).name();
  QProcess query;
  query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
  if (!query.waitForFinished(answerTimeoutMs)) {
    query.kill();
    query.waitForFinished();
    return true;
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return true;
  return !query.readAllStandardOutput().trimmed().isEmpty();
}
