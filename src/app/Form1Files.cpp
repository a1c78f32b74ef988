/*
 * Runs the presentation list of Form1, which takes files dropped on it or added by buttons, and
 * whose rows can be dragged, or removed by Delete or a double-click. An event filter on the view
 * and its viewport turns Qt events into calls of the ListView1 handlers and swallows the events it
 * handles. A press is reported to m_listReorder, moves ask it which row to select or show, and the
 * release ends the drag. setUpPresentationList creates the model and the reorder object, so it has
 * to run before the filter or the buttons are used.
 */
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "app/Form1.h"
#include "base/ErrorTrap.h"
#include "files/PresentationListFillers.h"
#include "files/gui/DragPointer.h"
#include "ui_Form1.h"

namespace {
// The column "PowerPoint File(s)" is 7000 twips wide: 467 pixels at 96 dpi.
constexpr double fileColumnTwips = 7000;
// Example: 7000 / 15 * 96 / 96 gives 466.67, rounded to 467 pixels; at 144 dpi the same width
// becomes 700.
constexpr double twipsPerPixelAt96Dpi = 15;
constexpr double designDpi = 96;
// Not the value of Qt::Key_Delete: the event filter translates the Qt key into this code before
// calling ListView1_KeyDown.
constexpr int deleteKeyCode = 46;

QString tag(const char* procedure) {
  return ProcedureTag::of("Form1", procedure);
}

// Makes a row the selected entry without the view's own scrolling to it:
// while dragging, only the screen thresholds scroll the list.
void selectWithoutScrolling(QAbstractItemView* view, const QModelIndex& index) {
  // The earlier setting is remembered and put back rather than forced on, so a view with
  // auto-scroll off stays that way.
  const bool autoScroll = view->hasAutoScroll();
  view->setAutoScroll(false);
  view->setCurrentIndex(index);
  view->setAutoScroll(autoScroll);
}
}  // namespace

void Form1::setUpPresentationList() {
  m_presentationList = new PresentationListModel(this);
  m_listReorder = std::make_unique<ListReorder>(*m_presentationList);

  QTreeView* view = ui().ListView1;
  // The model goes in before the column width is set below: without a model the header has no
  // column 0 to size.
  view->setModel(m_presentationList);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Entries never start a drag to another program; the list only receives drops.
  view->setDragEnabled(false);
  view->setAcceptDrops(true);
  view->viewport()->setAcceptDrops(true);
  // Pointer moves without a button still reach the list (the hover pointer).
  view->viewport()->setMouseTracking(true);
  // The user widens the column by dragging its divider; it does not stretch by itself.
  view->header()->setStretchLastSection(false);
  view->setColumnWidth(0, qRound(fileColumnTwips / twipsPerPixelAt96Dpi * view->logicalDpiX() / designDpi));
  // Keys arrive at the view itself, mouse and drop events at its viewport, so the filter goes on
  // both.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);

  connect(ui().PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
  connect(ui().PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
  connect(ui().PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
  connect(ui().PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
}

// Builds a new helper on each call. Its callbacks capture this, so the result must not outlive the
// window.
PresentationListFillers Form1::listFillers() {
  return PresentationListFillers({m_services.prompts, m_services.settings, *m_presentationList,
                                  m_services.programFolder, [this] { return appTitle(); },
                                  [this](int value) { setMousePointer(value); }, m_services.openUrl});
}

// Returning true keeps an event from the view, so the view's own click selection and double-click
// handling do not run for the viewport events handled here. Anything else returns false and goes
// on to Qt.
bool Form1::filterPresentationListEvent(QObject* watched, QEvent* event) {
  QTreeView* view = ui().ListView1;
  if (watched == view) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Delete) return false;  // other keys keep their usual meaning in the list
    ListView1_KeyDown(deleteKeyCode);
    return true;
  }
  if (watched != view->viewport()) return false;

  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // The row is selected before the press is reported. A press below the last row skips the
      // selection but is still reported.
      if (index.isValid()) ListView1_ItemClick(index.row());
      ListView1_MouseDown();
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      ListView1_MouseMove(mouse->position().toPoint(), mouse->globalPosition());
      return true;
    }
    case QEvent::MouseButtonRelease:
      ListView1_MouseUp();
      return true;
    case QEvent::MouseButtonDblClick:
      // Qt sends press, release, double-click, release. The second press arrives as this event, so
      // the row to remove is the one selected by the first.
      ListView1_DblClick();
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (ListView1_OLEDragOver(drag->mimeData()))
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!ListView1_OLEDragOver(drop->mimeData())) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      ListView1_OLEDragDrop(drop->mimeData());
      return true;
    }
    default:
      return false;
  }
}

void Form1::ListView1_KeyDown(int keyCode) {
  if (keyCode == deleteKeyCode) ListView1_DblClick();
}

// Also reached from the Delete key. It removes the selected row, not the one under the pointer,
// and does nothing while the window is busy, when the list is empty or when no row is selected.
void Form1::ListView1_DblClick() {
  if (isBusy() || m_presentationList->count() == 0) return;
  const QModelIndexList selected = ui().ListView1->selectionModel()->selectedRows();
  if (!selected.isEmpty()) m_presentationList->remove(selected.first().row());
}

void Form1::ListView1_ItemClick(int row) {
  QTreeView* view = ui().ListView1;
  // Without drag.ico the list keeps the pointer it has.
  if (const auto pointer = loadDragPointer(m_services.programFolder)) view->viewport()->setCursor(*pointer);
  view->setCurrentIndex(m_presentationList->index(row));
  m_listReorder->itemClick(row);
}

void Form1::ListView1_MouseDown() {
  m_listReorder->mouseDown();
}

void Form1::ListView1_MouseMove(const QPoint& position, const QPointF& screenPosition) {
  // Comes before the drag test, so plain hovering also takes the hand pointer away. Once the
  // pointer is the default this changes nothing, and the drag pointer set on the press stays.
  surfaceHover();
  if (!m_listReorder->dragging()) return;
  QTreeView* view = ui().ListView1;
  const QModelIndex hit = view->indexAt(position);
  // -1 stands for a pointer over no row. In the answer a negative row means "leave that alone":
  // selectRow 3 with scrollToRow -1 selects row 3 and does not scroll.
  const ListReorder::Move move = m_listReorder->mouseMove(hit.isValid() ? hit.row() : -1, screenPosition.y(),
                                                          ListReorder::thresholdsFor(view->logicalDpiY()));
  if (move.selectRow >= 0) selectWithoutScrolling(view, m_presentationList->index(move.selectRow));
  if (move.scrollToRow >= 0)
    view->scrollTo(m_presentationList->index(move.scrollToRow), QAbstractItemView::EnsureVisible);
}

void Form1::ListView1_MouseUp() {
  m_listReorder->mouseUp();
  // Takes back the drag pointer set in ListView1_ItemClick, also when no drag was under way.
  ui().ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

// Accepts data that holds at least one URL and nothing but local files: nine files and one web
// link are refused together. Drag enter, drag move and drop all ask here, so what the pointer
// promises matches what the drop does.
bool Form1::ListView1_OLEDragOver(const QMimeData* data) const {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty()) return false;
  for (const QUrl& url : urls)
    if (!url.isLocalFile()) return false;
  return true;
}

void Form1::ListView1_OLEDragDrop(const QMimeData* data) {
  if (!ListView1_OLEDragOver(data)) return;
  QStringList paths;
  for (const QUrl& url : data->urls()) paths << url.toLocalFile();
  addDroppedPaths(paths);
}

void Form1::addDroppedPaths(const QStringList& paths) {
  listFillers().addDropped(paths);
}

void Form1::PushButton3_Click() {
  ErrorTrap trap(m_services.prompts, tag("PushButton3_Click"));
  listFillers().addByDialog(trap);
}

void Form1::PushButton4_Click() {
  ErrorTrap trap(m_services.prompts, tag("PushButton4_Click"));
  trap.run(100, [&] {
    // A search run reads this model by position, and its file() throws for a position past the
    // end, so the list is not emptied under a busy window.
    if (!isBusy()) m_presentationList->clear();
  });
}

void Form1::PushButton6_Click() {
  ErrorTrap trap(m_services.prompts, tag("PushButton6_Click"));
  listFillers().addAllInFolder(trap);
}

void Form1::PushButton9_Click() {
  ErrorTrap trap(m_services.prompts, tag("PushButton9_Click"));
  trap.run(100, [&] { listFillers().loadSampleFiles(); });
  trap.run(110, [&] { ui().Text1->setText(QStringLiteral("Training path")); });
}
