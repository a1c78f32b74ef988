/*
 * Stands in for the user: each prompt is recorded in `calls`, then answered from the queue for its
 * kind. An empty queue gives a fallback, so a test queues only the answers it cares about.
 */
#include "support/FakePrompts.h"

// Removes the answer it returns, so queued answers are used once, in order.
template <typename T>
static T take(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T v = queue.front();
  queue.pop_front();
  return v;
}

Prompts::Answer FakePrompts::message(const QString& text, const QString& title, Buttons buttons, Icon icon) {
  calls.push_back({QStringLiteral("message"), text, title, buttons, icon, {}});
  // Runs before the answer is taken, so the callback can still queue the reply to this very box.
  // The Call it gets lives in `calls`, and its reference holds only until another prompt is
  // recorded.
  if (onMessage) onMessage(calls.back());
  return take(answers, buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok);
}

QString FakePrompts::input(const QString& prompt, const QString& title, const QString& defaultText) {
  calls.push_back({QStringLiteral("input"), prompt, title, Buttons::Ok, Icon::None, defaultText});
  return take(inputs, QString());
}

QStringList FakePrompts::openFiles(const QString& title, const QString& filter) {
  calls.push_back({QStringLiteral("openFiles"), {}, title, Buttons::Ok, Icon::None, filter});
  return take(openFileAnswers, QStringList());
}

QString FakePrompts::saveFile(const QString& title, const QString& filter) {
  calls.push_back({QStringLiteral("saveFile"), {}, title, Buttons::Ok, Icon::None, filter});
  return take(saveFileAnswers, QString());
}

QString FakePrompts::browseForFolder(const QString& prompt, const QString& initialFolder) {
  calls.push_back({QStringLiteral("browseForFolder"), prompt, {}, Buttons::Ok, Icon::None, initialFolder});
  return take(folderAnswers, QString());
}

QStringList FakePrompts::messages() const {
  QStringList out;
  for (const Call& c : calls)
    if (c.kind == QLatin1String("message")) out << c.text;
  return out;
}

QStringList FakePrompts::errorReports() const {
  QStringList out;
  for (const Call& c : calls)
    if (c.kind == QLatin1String("message") && c.title == QLatin1String("Application Error")) out << c.text;
  return out;
}
