/*
 * Reads each deck, gathers the texts of its shapes and writes them to a plain text file for
 * line-based tools.
 */
#include "DeckTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/Failure.h"
#include "readers/PresentationReader.h"

qint64 writeDeckTexts(const QStringList& decks, const QString& dir) {
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  qint64 bytes = 0;
  for (const QString& path : decks) {
    QByteArray out;
    try {
      for (const Slide& slide : readPresentationFile(path, ReadDetail::TextOnly).slides)
        for (const Shape& shape : slide.shapes) {
          if (!shape.hasTextFrame || shape.text.isEmpty()) continue;
          QString text = shape.text;
          // "A\rB\vC" becomes three lines.
          text.replace(QLatin1Char('\r'), QLatin1Char('\n')).replace(QLatin1Char('\v'), QLatin1Char('\n'));
          out += text.toUtf8() + '\n';
        }
    } catch (const Failure&) {
      // Left empty, as a search finds nothing in it.
    }
    // Named after the deck without its last suffix, so the base names in the list must differ or a
    // later deck overwrites an earlier one.
    QFile file(QStringLiteral("%1/%2.txt").arg(dir, QFileInfo(path).completeBaseName()));
    if (file.open(QIODevice::WriteOnly)) file.write(out);
    bytes += out.size();
  }
  return bytes;
}
