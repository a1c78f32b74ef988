#include "chrome/gui/SkinFramework.h"

#include <QWidget>

#include "base/Failure.h"
#include "chrome/SkinFile.h"

void SkinFramework::loadSkin(const QString& path, const QString& /*section*/) {
  m_styleSheet = SkinFile::read(path);
  m_loaded = true;
}

void SkinFramework::applyWindow(QWidget& window) const {
  if (!m_loaded) throw Failure(QStringLiteral("No skin loaded"));
  // On top of the window's designed look: the skin's rules come later and win.
  const QString designed = window.styleSheet();
  window.setStyleSheet(designed.isEmpty() ? m_styleSheet : designed + QLatin1Char('\n') + m_styleSheet);
}
