#pragma once

#include <QString>
#include <stdexcept>

// A failure of one statement: what the platform, the file system or a reader
// says went wrong. Trapped procedures report it and go on (see ErrorTrap).
class Failure : public std::runtime_error {
 public:
  explicit Failure(const QString& description)
      : std::runtime_error(description.toStdString()), m_description(description) {}
  const QString& description() const { return m_description; }

 private:
  QString m_description;
};

// The description of any exception, as a report shows it.
QString describeFailure(const std::exception& e);
