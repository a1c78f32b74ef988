#pragma once

#include "base/Prompts.h"

class QWidget;

// The prompts as real Qt dialogs, over the program's window the user is
// working in (the slide viewer, say), else over the main window.
class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(QWidget* owner = nullptr) : m_owner(owner) {}
  void setOwner(QWidget* owner) { m_owner = owner; }

  Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
  QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
  QStringList openFiles(const QString& title, const QString& filter) override;
  QString saveFile(const QString& title, const QString& filter) override;
  QString browseForFolder(const QString& prompt, const QString& initialFolder) override;

  // "Name (*.a)|*.a|All (*.*)|*.*|" as Qt writes it: "Name (*.a);;All (*.*)".
  static QString qtFilter(const QString& filter);

 private:
  QWidget* parent() const;
  QWidget* m_owner;
};
