#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "base/Prompts.h"

// Scripted prompts: answers are queued by the test, every call is recorded.
class FakePrompts : public Prompts {
 public:
  struct Call {
    QString kind;  // "message", "input", "openFiles", "saveFile", "browseForFolder"
    QString text;  // message text or prompt
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    QString defaultText;  // input preset, filter of a file dialog, or initial folder
  };

  // Queued answers; when a queue is empty: Ok/Yes for messages, cancel for the rest.
  std::deque<Answer> answers;
  std::deque<QString> inputs;
  std::deque<QStringList> openFileAnswers;
  std::deque<QString> saveFileAnswers;
  std::deque<QString> folderAnswers;
  std::vector<Call> calls;
  // Called with each message box as it is shown, before it is answered.
  std::function<void(const Call&)> onMessage;

  Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
  QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
  QStringList openFiles(const QString& title, const QString& filter) override;
  QString saveFile(const QString& title, const QString& filter) override;
  QString browseForFolder(const QString& prompt, const QString& initialFolder) override;

  // The texts of the message boxes shown so far, in order.
  QStringList messages() const;
  // Only the "Application Error" reports.
  QStringList errorReports() const;
};
