#include "app/Failure.h"
#include "search/host/PresentationReader.h"

// Stand-in until the reader lands.
Deck readOoxmlPresentation(QByteArrayView) { throw Failure(QStringLiteral("This kind of presentation is not supported yet")); }
