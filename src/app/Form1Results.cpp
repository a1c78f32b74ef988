#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QUrl>

#include "app/DesktopApplication.h"
#include "app/Form1.h"
#include "app/Twips.h"
#include "base/Prompts.h"
#include "results/ResultsCommands.h"
#include "results/ResultsModel.h"
#include "results/ShownHit.h"
#include "results/gui/PathCellDelegate.h"
#include "results/gui/QtClipboard.h"
#include "results/gui/SlideViewer.h"
#include "ui_Form1.h"

namespace {
// Deletes a top-level window together with the object it is parented to, while
// leaving the window free to sit behind or beside that one.
class WindowKeeper : public QObject {
 public:
  WindowKeeper(QWidget* window, QObject* owner) : QObject(owner), m_window(window) {}
  ~WindowKeeper() override { delete m_window.data(); }

 private:
  QPointer<QWidget> m_window;
};
}  // namespace

void Form1::setUpResults() {
  m_results = new ResultsModel(this);
  QTreeView* list = m_ui->ListView2;
  QItemSelectionModel* own = list->selectionModel();
  list->setModel(m_results);
  list->setSelectionModel(m_results->selectionModel());
  delete own;
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->setItemsExpandable(false);
  list->setWordWrap(false);
  list->header()->setStretchLastSection(false);
  for (int c = 0; c < ResultsModel::ColumnCount; ++c)
    list->setColumnWidth(c, twipsToPixels(*list, ResultsModel::headerWidthTwips(c)));
  // The file name, at the end of the path, is what people look for in a narrow column.
  list->setItemDelegateForColumn(ResultsModel::FileColumn, new PathCellDelegate(list));
  // Enter on a row and a double-click open it, as "Open Selected File and Go To" does.
  list->installEventFilter(this);
  connect(list, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { openResultRow(index.row()); });

  m_viewer = new SlideViewer(
      [this](const QString& path) {
        return desktopHasApplicationFor(path) && m_services.openUrl(QUrl::fromLocalFile(path));
      },
      m_services.prompts);
  new WindowKeeper(m_viewer, this);
  // The host shows slides in the viewer and counts as running while it is open.
  if (m_services.showSlidesIn) {
    m_services.showSlidesIn(m_viewer);
    connect(m_viewer, &QObject::destroyed, [show = m_services.showSlidesIn] { show(nullptr); });
  }

  connect(m_ui->PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
  connect(m_ui->PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
  connect(m_ui->PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
  connect(m_ui->PushButton10, &QPushButton::clicked, this, &Form1::PushButton10_Click);
}

void Form1::PushButton2_Click() {
  // The viewer shows the row's occurrence where the slide has it.
  const int selected = m_results->selectedRow();
  if (selected >= 0) m_viewer->setHit(shownHitOf(m_results->row(selected)));
  openSelectedResult(m_services.hosts, m_services.prompts, *m_results);
}

bool Form1::filterResultsEvent(QObject* watched, QEvent* event) {
  QTreeView* list = m_ui->ListView2;
  if (watched != list || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (const QModelIndex current = list->currentIndex(); current.isValid()) openResultRow(current.row());
  return true;
}

void Form1::openResultRow(int row) {
  if (row < 0 || row >= m_results->count()) return;
  m_results->select(row);
  PushButton2_Click();
}

void Form1::PushButton5_Click() {
  saveResults(m_services.prompts, *m_results, [this](int pointer) { setMousePointer(pointer); });
}

void Form1::PushButton8_Click() {
  clearResults(m_services.prompts, *m_results);
}

void Form1::PushButton10_Click() {
  QtClipboard clipboard;
  copyResults(m_services.prompts, *m_results, clipboard);
}
