/*
 * Asks the host factory whether a host can be created or is already running, and turns the answer
 * into a message or a question for the user. A std::exception from the factory counts as a no.
 */
#include "search/HostChecks.h"

#include <exception>

#include "base/AppTitle.h"
#include "base/Prompts.h"
#include "host/PresentationHost.h"

bool CheckPowerPointInstalled(HostFactory& hosts, Prompts& prompts) {
  bool created = false;
  try {
    created = hosts.create() != nullptr;  // released at once
  } catch (const std::exception&) {
    created = false;
  }
  if (!created)
    prompts.message(
        QStringLiteral("PowerPoint is not installed on this computer. You need to have it installed to use "
                       "this software without error."),
        shortAppTitle());
  return created;
}

bool IsPowerPointRunning(HostFactory& hosts) {
  try {
    auto running = hosts.attachRunning();
    // Null means nothing is running; a host under another name does not count either.
    return running && running->name() == QLatin1String("Microsoft PowerPoint");
  } catch (const std::exception&) {
    return false;
  }
}

bool WarnIfPowerPointOpen(HostFactory& hosts, Prompts& prompts) {
  if (!IsPowerPointRunning(hosts)) return false;
  const QString text =
      QStringLiteral("PowerPoint may be open. It is recommended that you close PowerPoint first.") +
      QChar(13) + QStringLiteral("Use Ctrl+Alt+Del > Task Manager > POWERPNT.EXE if necessary.") +
      QStringLiteral("\r\n\r\n") + QStringLiteral("Would you like to proceed anyway?");
  // Any answer but Yes counts as declining, and the true returned here makes SearchRun::click end
  // its run before the results are cleared.
  return prompts.message(text, shortAppTitle(), Prompts::Buttons::YesNo) != Prompts::Answer::Yes;
}
