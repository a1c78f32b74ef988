/*
 * Picks the host to drive and binds it before handing it over.
 */
#include "host/PresentationHost.h"

#include "base/Failure.h"

std::unique_ptr<PresentationHost> attachToHost(HostFactory& hosts,
                                               std::unique_ptr<PresentationHost> created) {
  std::unique_ptr<PresentationHost> host = created ? std::move(created) : hosts.attachRunning();
  // Reached only when attachRunning() returns null instead of throwing.
  if (!host) throw Failure(QStringLiteral("ActiveX component can't create object"));
  host->attach();
  return host;
}
