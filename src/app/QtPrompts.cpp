/*
 * Puts the program's questions on screen as modal Qt dialogs and turns each outcome into a plain
 * value. Every dialog takes its parent from one shared helper at the moment it opens. Text and
 * filters are rewritten for Qt on the way in, and chosen paths get the system's separators on the
 * way out. A cancelled file or folder dialog gives an empty result, so callers test for that.
 */
#include "app/QtPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

// A popup such as an open menu is passed over, since it closes by itself and would be a poor
// parent. The result may be null when no owner is set.
QWidget* QtPrompts::parent() const {
  QWidget* active = QApplication::activeWindow();
  return active && active->windowType() != Qt::Popup ? active : m_owner;
}

Prompts::Answer QtPrompts::message(const QString& text, const QString& title, Buttons buttons, Icon icon) {
  QMessageBox box(parent());
  box.setWindowTitle(title);
  // A lone CR ends a line in the reports; Qt's label breaks only on LF.
  QString shown = text;
  // CR LF goes first: replacing the lone CR earlier would turn one line end into two.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Descriptions and paths are shown as written, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(shown);
  switch (icon) {
    case Icon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case Icon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case Icon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  if (buttons == Buttons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box or pressing Escape counts as No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return Answer::Ok;
}

QString QtPrompts::input(const QString& prompt, const QString& title, const QString& defaultText) {
  QString shown = prompt;
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  bool ok = false;
  const QString answer = QInputDialog::getText(parent(), title, shown, QLineEdit::Normal, defaultText, &ok);
  // Cancel gives a null string, which isEmpty() cannot tell from an accepted empty answer.
  return ok ? answer : QString();
}

QString QtPrompts::qtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList out;
  // Parts go in pairs, name then patterns; a name left without patterns is dropped. "Decks
  // (*.a;*.b)|*.a;*.b|" becomes "Decks (*.a *.b)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // The pattern list uses ';' between patterns; Qt wants blanks.
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString name = parts[i].section(QLatin1Char('('), 0, 0).trimmed();
    out << QStringLiteral("%1 (%2)").arg(name, patterns);
  }
  return out.join(QLatin1String(";;"));
}

// Qt's dialogs give paths with '/'; the system's own give its separator (on
// Windows '\\', as the folder walk and the command line give them too).
QStringList QtPrompts::openFiles(const QString& title, const QString& filter) {
  QStringList paths = QFileDialog::getOpenFileNames(parent(), title, QString(), qtFilter(filter));
  for (QString& path : paths) path = QDir::toNativeSeparators(path);
  return paths;
}

// An existing file is returned without a question, so asking before overwriting is up to the
// caller.
QString QtPrompts::saveFile(const QString& title, const QString& filter) {
  return QDir::toNativeSeparators(QFileDialog::getSaveFileName(parent(), title, QString(), qtFilter(filter),
                                                               nullptr, QFileDialog::DontConfirmOverwrite));
}

QString QtPrompts::browseForFolder(const QString& prompt, const QString& initialFolder) {
  // A start folder that no longer exists is dropped, leaving the choice to Qt.
  const QString start =
      (!initialFolder.isEmpty() && QDir(initialFolder).exists()) ? initialFolder : QString();
  return QDir::toNativeSeparators(
      QFileDialog::getExistingDirectory(parent(), prompt, start, QFileDialog::ShowDirsOnly));
}
