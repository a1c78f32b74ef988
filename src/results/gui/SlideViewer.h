#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "host/Deck.h"
#include "host/SlideShower.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QUrl;
class SlideCanvas;

// The window that shows a result at its slide: the slide drawn at the
// presentation's aspect ratio with its text shapes where they sit, the term
// of the result highlighted, and a bar to move between slides or hand the
// file to the desktop's own application. It stays open until closed (or the
// host quits) and is reused for the next result.
class SlideViewer : public QWidget, public SlideShower {
  Q_OBJECT

 public:
  using OpenUrl = std::function<bool(const QUrl&)>;
  explicit SlideViewer(OpenUrl openUrl, QWidget* parent = nullptr);
  ~SlideViewer() override;

  // The term to highlight from the next show() on.
  void setHighlight(const QString& term, bool matchCase);

  // SlideShower
  bool isShowing() const override;
  void show(const QString& path, const Deck& deck, int slide) override;
  void close() override;
  using QWidget::show;

  int currentSlide() const { return m_slide; }
  int slideCount() const;
  void goToSlide(int slide);
  // Hands the file to the desktop's default application and says which slide to go to.
  void openInDefaultApplication();
  QString statusText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when the key moved, closed or was otherwise handled.
  bool handleKey(int key);
  void refresh();
  void fitWindowToSlide();

  OpenUrl m_openUrl;
  QString m_path;
  std::shared_ptr<const Deck> m_deck;
  int m_slide = 0;
  QString m_term, m_nextTerm;
  bool m_matchCase = false, m_nextMatchCase = false;
  bool m_sized = false;

  SlideCanvas* m_canvas;
  QPushButton* m_previous;
  QPushButton* m_next;
  QSpinBox* m_number;
  QLabel* m_of;
  QLabel* m_status;
  QPushButton* m_open;
};
