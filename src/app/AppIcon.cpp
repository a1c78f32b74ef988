#include "app/AppIcon.h"

// The icon's resource is compiled into a static library: calling its
// initialiser keeps the linker from dropping it. The macro must stand outside
// any namespace.
static void initIconResource() {
  Q_INIT_RESOURCE(AppIcon);
}

QIcon appIcon() {
  initIconResource();
  QIcon icon;
  // The sizes dist/icons/AppIcon.qrc holds.
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
  return icon;
}
