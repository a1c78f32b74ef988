#include "base/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "base/AppTitle.h"
#include "base/AsciiBytes.h"
#include "base/Failure.h"
#include "base/PlatformPaths.h"
#include "base/Prompts.h"
#include "base/TextFind.h"

bool PathExists(const QString& path) {
  // A status query (the file's dates): succeeds for anything that exists, opens nothing.
  if (path.isEmpty() || path.contains(QChar(u'\0'))) return false;
  return QFileInfo(path).exists();
}

bool IsFolder(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(u'\0'))) return false;
  return QFileInfo(path).isDir();
}

namespace {
// One left-to-right pass that turns each pair of separators into one; a run
// of three becomes two, a run of four becomes two.
QString collapsePairs(const QString& text, QChar separator) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) ++i;
  }
  return out;
}
}  // namespace

QString NormalizePath(const QString& path, QChar separator) {
  // Most paths hold no pair to collapse, nor a network prefix to make. (A
  // look at each unit against the one before: a search for the pair costs
  // several times more on paths this short.)
  bool pair = false;
  for (qsizetype i = 1; i < path.size() && !pair; ++i)
    pair = path[i] == separator && path[i - 1] == separator;
  if (!pair && (separator != QLatin1Char('\\') || !path.startsWith(separator))) return path;
  if (path.isEmpty() || path[0] != separator) return collapsePairs(path, separator);
  qsizetype k = 0;
  while (k < path.size() && path[k] == separator) ++k;
  // Backslash paths keep (or gain) a network prefix of two; a POSIX root stays single.
  const QString lead = separator == QLatin1Char('\\') ? QString(2, separator) : QString(separator);
  return lead + collapsePairs(path.mid(k), separator);
}

QString NormalizePath(const QString& path) {
  // On Windows a path Qt handed over has '/' where the rule counts '\'.
  return NormalizePath(QDir::toNativeSeparators(path), QDir::separator());
}

QByteArray encodedName(const QString& name) {
  return isAsciiText(name) ? name.toLatin1() : QFile::encodeName(name);
}

QString decodedName(const QByteArray& native) {
  return isAsciiBytes(native.constData(), native.size()) ? QString::fromLatin1(native)
                                                         : QFile::decodeName(native);
}

QString FileNameOfPath(const QString& path) {
  qsizetype at = path.lastIndexOf(QLatin1Char('/'));
  if (QDir::separator() != QLatin1Char('/')) at = std::max(at, path.lastIndexOf(QDir::separator()));
  return at < 0 ? path : path.mid(at + 1);
}

bool ListContains(const QStringList& items, const QString& path) {
  bool found = false;
  for (const QString& item : items)
    if (item.compare(path, fileNameCase()) == 0) found = true;
  return found;
}

QStringList ReadTextLines(const QString& path) {
  QFile file(path);
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) throw Failure(QStringLiteral("File not found"));
  if (info.isDir()) throw Failure(QStringLiteral("Path/File access error"));
  if (!file.open(QIODevice::ReadOnly)) throw Failure(QStringLiteral("Permission denied"));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw Failure(QStringLiteral("Input past end of file"));
  if (bytes.isEmpty()) return {QString()};

  // Lines end at LF, with an optional CR before it; a lone CR stays in its line.
  const QString text = QString::fromLocal8Bit(bytes);
  QStringList lines = text.split(QLatin1Char('\n'));
  if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

bool isBlank(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); });
}

QStringList readListLines(const QString& path) {
  QStringList lines = ReadTextLines(path);
  lines.removeIf(isBlank);
  return lines;
}

void loadListFile(Prompts& prompts, const QString& path, const std::function<void(const QString&)>& append) {
  if (!PathExists(path)) {
    prompts.message(QStringLiteral("File not found"), shortAppTitle(), Prompts::Buttons::Ok);
    return;
  }
  for (const QString& line : readListLines(path)) append(line);
}
