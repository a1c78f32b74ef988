/*
 * Keeps the search terms in Combo1 and their stored copy in step. Terms are typed in, removed,
 * cleared or loaded from list files, and the button handlers then write the list to the settings
 * as one encoded text, which restoreTermList reads back into the box. Additions pass through
 * addTermEntry, which enforces the entry limit. The work is cut into numbered ErrorTrap steps that
 * hand results on through variables declared outside the lambdas.
 */
#include <QFileInfo>

#include "app/Form1.h"
#include "base/ErrorTrap.h"
#include "base/MousePointer.h"
#include "base/PathHelpers.h"
#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "sets/FindSets.h"
#include "ui_Form1.h"

void Form1::setUpSets() {
  connect(m_ui->PushButton12, &QPushButton::clicked, this, [this] { PushButton12_Click(); });
  connect(m_ui->PushButton14, &QPushButton::clicked, this, [this] { PushButton14_Click(); });
  connect(m_ui->PushButton15, &QPushButton::clicked, this, [this] { PushButton15_Click(); });
  connect(m_ui->PushButton16, &QPushButton::clicked, this, [this] { PushButton16_Click(); });
}

QStringList Form1::termEntries() const {
  QStringList entries;
  entries.reserve(m_ui->Combo1->count());
  for (int i = 0; i < m_ui->Combo1->count(); ++i) entries << m_ui->Combo1->itemText(i);
  return entries;
}

// Throws before touching the box once it holds maxEntries, so callers run it inside a trap step.
// Entries added earlier stay.
void Form1::addTermEntry(const QString& entry) {
  QComboBox& list = *m_ui->Combo1;
  if (list.count() >= FindSets::maxEntries) throw Failure(QStringLiteral("Overflow"));
  // Adding never chooses an entry: the first one added to an empty list is not selected.
  const int selected = list.currentIndex();
  list.addItem(entry);
  // Example: in an empty box the index is -1, addItem makes it 0, and this puts -1 back.
  if (list.currentIndex() != selected) list.setCurrentIndex(selected);
}

// Start-up statements 146 to 160.
void Form1::restoreTermList(ErrorTrap& trap) {
  QString stored;
  trap.run(146, [&] { stored = m_services.settings.read(SettingsKey::FindSets, QString()); });
  if (!trap.test(148, [&] { return !stored.isEmpty(); })) return;
  QStringList pieces;
  trap.run(150, [&] { pieces = FindSets::decode(stored); });  // empty pieces are dropped here
  // Each piece is a step of its own, so an error is trapped per entry and not for the list as a
  // whole.
  for (const QString& piece : pieces) trap.run(158, [&] { addTermEntry(piece); });
}

// A cancelled or empty answer adds nothing but does not end the handler: a list with entries is
// still written back. With an empty list it stops before the write and leaves the stored text as
// it was.
void Form1::PushButton12_Click() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "PushButton12_Click"));
  QString answer;
  trap.run(100, [&] {
    answer =
        m_services.prompts.input(QStringLiteral("Enter set:"), appTitle(), QStringLiteral("search for this"));
  });
  if (trap.test(102, [&] { return !answer.isEmpty(); })) trap.run(104, [&] { addTermEntry(answer); });
  if (trap.test(106, [&] { return m_ui->Combo1->count() == 0; })) return;
  QString stored;
  trap.run(108, [&] { stored = FindSets::encode(termEntries()); });
  trap.run(116, [&] { m_services.settings.write(SettingsKey::FindSets, stored); });
}

void Form1::PushButton14_Click() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "PushButton14_Click"));
  trap.run(100, [&] {
    const int selected = m_ui->Combo1->currentIndex();
    // This leaves the lambda, not the handler: with nothing selected the list stays as it is and
    // is still saved below.
    if (selected < 0) return;
    m_ui->Combo1->removeItem(selected);
    // Without this the box may move its choice to a neighbouring entry, and a second click would
    // remove that one too.
    m_ui->Combo1->setCurrentIndex(-1);  // no entry is chosen after a removal
  });
  // An emptied list is stored as an empty text, which restoreTermList takes as nothing to restore.
  if (trap.test(102, [&] { return m_ui->Combo1->count() == 0; })) {
    trap.run(102, [&] { m_services.settings.write(SettingsKey::FindSets, QString()); });
    return;
  }
  QString stored;
  trap.run(104, [&] { stored = FindSets::encode(termEntries()); });
  trap.run(112, [&] { m_services.settings.write(SettingsKey::FindSets, stored); });
}

void Form1::PushButton15_Click() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "PushButton15_Click"));
  // A failed question counts as "No": the list is never cleared unasked.
  if (trap.test(100, [&] {
        // Compared against Yes, so any other answer keeps the list and its stored copy.
        return m_services.prompts.message(QStringLiteral("Are you sure you want to clear this list??"),
                                          appTitle(), Prompts::Buttons::YesNo) != Prompts::Answer::Yes;
      }))
    return;
  trap.run(102, [&] { m_ui->Combo1->clear(); });
  trap.run(104, [&] { m_services.settings.write(SettingsKey::FindSets, QString()); });
}

void Form1::PushButton16_Click() {
  ErrorTrap trap(m_services.prompts, ProcedureTag::of("Form1", "PushButton16_Click"));
  // Handed to loadListFile as its way to add lines, so loaded lines meet the same entry limit and
  // selection rule as typed ones.
  const auto append = [this](const QString& line) { addTermEntry(line); };
  QStringList pieces;
  trap.run(108, [&] {
    pieces =
        m_services.prompts.openFiles(QStringLiteral("Load List(s) - Hold Ctrl to select multiple list files"),
                                     QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"));
  });
  // Leaves before the hourglass is set, so a cancelled dialog has no pointer to put back.
  if (trap.test(110, [&] { return pieces.isEmpty(); })) return;
  // buttonHover and surfaceHover leave an hourglass alone, so hovering would not bring the default
  // pointer back; the last step has to.
  trap.run(114, [&] { setMousePointer(MousePointer::Hourglass); });
  // A single file is loaded by the path just as the dialog gave it; two or more are rebuilt below.
  if (trap.test(116, [&] { return pieces.size() == 1; }))
    trap.run(120, [&] { loadListFile(m_services.prompts, pieces.first(), append); });
  if (trap.test(122, [&] { return pieces.size() >= 2; })) {
    for (const QString& piece : pieces) {
      QString path;
      // The dialog answers full paths; each is taken apart and joined again as
      // folder, separator and name, then doubled separators are collapsed (a
      // root folder already ends in one).
      trap.run(130, [&] {
        const QFileInfo chosen(piece);
        path = chosen.path() + QLatin1Char('/') + chosen.fileName();
      });
      trap.run(132, [&] { path = NormalizePath(path); });
      trap.run(134, [&] { loadListFile(m_services.prompts, path, append); });
    }
  }
  // Saves old and loaded entries together as one text. If the box is still empty, the stored text
  // is left alone.
  if (trap.test(138, [&] { return m_ui->Combo1->count() > 0; })) {
    QString stored;
    trap.run(140, [&] { stored = FindSets::encode(termEntries()); });
    trap.run(148, [&] { m_services.settings.write(SettingsKey::FindSets, stored); });
  }
  trap.run(150, [&] { setMousePointer(MousePointer::Default); });
}
