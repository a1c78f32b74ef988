#pragma once

#include <QString>

class QWidget;

// The skin engine: holds a loaded skin (a Qt style sheet) and applies it to a
// window. The option flags are kept as set; they change nothing here.
class SkinFramework {
 public:
  // The second argument names a section of a skin package; plain style sheets have none.
  void loadSkin(const QString& path, const QString& section);
  bool isLoaded() const { return m_loaded; }
  const QString& styleSheet() const { return m_styleSheet; }

  int options() const { return m_options; }
  void setOptions(int options) { m_options = options; }
  bool autoApplyNewWindows() const { return m_autoApplyNewWindows; }
  void setAutoApplyNewWindows(bool on) { m_autoApplyNewWindows = on; }
  bool autoApplyNewThreads() const { return m_autoApplyNewThreads; }
  void setAutoApplyNewThreads(bool on) { m_autoApplyNewThreads = on; }

  // Throws Failure when no skin was loaded.
  void applyWindow(QWidget& window) const;

 private:
  QString m_styleSheet;
  bool m_loaded = false;
  int m_options = 0;
  bool m_autoApplyNewWindows = false;
  bool m_autoApplyNewThreads = false;
};
