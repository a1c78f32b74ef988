#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "host/SlideShower.h"
#include "readers/Deck.h"
#include "results/ShownHit.h"
#include "results/gui/SlideScene.h"

class Prompts;
class QLabel;
class QPushButton;
class QSpinBox;
class SlideCanvas;

// The window that shows a result at its slide: the slide drawn as SlideScene
// draws it, the row's occurrence marked where the slide shows it (or in a
// band under it), the term marked wherever it occurs, and a bar to move
// between slides or hand the file to the desktop's own application. A line
// above the slide says when the file is no longer the one the row was found
// in. It stays open until closed (or the host quits) and is reused for the
// next result.
class SlideViewer : public QWidget, public SlideShower {
  Q_OBJECT

 public:
  // Hands a file to the desktop's default application; false when the
  // desktop has none for it (or could not start it).
  using OpenFile = std::function<bool(const QString& path)>;
  SlideViewer(OpenFile openFile, Prompts& prompts, QWidget* parent = nullptr);
  ~SlideViewer() override;

  // The occurrence to show from the next show() on.
  void setHit(const ShownHit& hit);

  // SlideShower
  bool isShowing() const override;
  void show(const QString& path, const Deck& deck, int slide) override;
  void close() override;
  using QWidget::show;

  int currentSlide() const { return m_slide; }
  int slideCount() const;
  void goToSlide(int slide);
  // Hands the file to the desktop's default application and says which slide
  // to go to; says in a message box when the desktop has no application for it.
  void openInDefaultApplication();
  static QString noApplicationText(const QString& path);
  QString statusText() const;
  // The line above the slide that says the file has changed since the row
  // was found in it; empty when it has not (or that is not known).
  QString changedNotice() const;
  static QString changedSinceSearchText();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when the key moved, closed or was otherwise handled.
  bool handleKey(int key);
  void refresh();
  void fitWindowToSlide();

  OpenFile m_openFile;
  Prompts& m_prompts;
  QString m_path;
  std::shared_ptr<const Deck> m_deck;
  int m_slide = 0;
  SlideScene::Marks m_marks, m_nextMarks;
  bool m_sized = false;

  QLabel* m_changed;
  SlideCanvas* m_canvas;
  QPushButton* m_previous;
  QPushButton* m_next;
  QSpinBox* m_number;
  QLabel* m_of;
  QLabel* m_status;
  QPushButton* m_open;
};
