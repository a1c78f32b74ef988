#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "base/TermMatcher.h"
#include "base/TextFind.h"
#include "readers/SlidePlace.h"

// The presentation application as the searches and "open at slide" drive it.
// Slides and shapes are numbered from 1. Every failing operation throws
// Failure with a description.
class PresentationHost {
 public:
  using FoundRange = ::FoundRange;

  virtual ~PresentationHost() = default;

  // Binds to the running application (the one just created, or one already open).
  virtual void attach() = 0;
  // The application's name ("default value").
  virtual QString name() = 0;
  virtual void setVisible(bool visible) = 0;
  // Opens the file; it becomes the active presentation.
  virtual void open(const QString& fileName) = 0;
  virtual int slideCount() = 0;
  virtual int shapeCount(int slide) = 0;
  virtual bool hasTextFrame(int slide, int shape) = 0;
  // The shape's whole text, or none when it has no text range.
  virtual std::optional<QString> textRange(int slide, int shape) = 0;
  // The first occurrence of the term starting after position `after` (0:
  // from the first character) in the shape's text, or none. The term comes
  // made ready under the options the find was asked with.
  virtual std::optional<FoundRange> find(int slide, int shape, const TermMatcher& findWhat, int after) = 0;
  // The texts inside a top-level shape (its group members, table cells, ...)
  // in the order the slide holds them, or with shape 0 the slide's speaker
  // notes. Only a host that reads so deep has any.
  struct InsideText {
    SlidePlace where;  // "group 2.1", "table r2c3", "notes"
    QString text;
  };
  virtual std::vector<InsideText> textsInside(int slide, int shape) {
    (void)slide;
    (void)shape;
    return {};
  }
  // Shows slide n of the active presentation.
  virtual void selectSlide(int n) = 0;
  // Ends the application, closing the presentation unsaved.
  virtual void quit() = 0;
};

// Creates host instances; the one place that knows which host is in use.
class HostFactory {
 public:
  virtual ~HostFactory() = default;
  // A new instance; throws Failure when the host cannot be created.
  virtual std::unique_ptr<PresentationHost> create() = 0;
  // The running instance; throws Failure when none is running.
  virtual std::unique_ptr<PresentationHost> attachRunning() = 0;

  // How many of the files about to be opened expectFiles() is worth being
  // told about; 0 (the default): none.
  virtual int filesAhead() const { return 0; }
  // The files about to be opened by hosts of this factory, the next first
  // (none: nothing more is worth reading ahead for now). A host that reads
  // files itself may read them ahead; nothing the hosts report changes.
  // Never throws.
  virtual void expectFiles(const QStringList& paths) { (void)paths; }

  // Whether the searches to come ask hosts made from now on for the texts
  // inside shapes (textsInside) too: a host that reads files itself then
  // reads them that deep, and reads ahead so. Off at first. Never throws.
  virtual void setSearchingInside(bool inside) { (void)inside; }
  // The terms of the search whose hosts open presentations from now on; none
  // when no search runs (as when a result is shown). A host that reads files
  // itself may then leave out texts that cannot hold them, and still shows
  // whole slides. Nothing the hosts report changes. Never throws.
  virtual void setSearchTerms(const QStringList& terms) { (void)terms; }
  // The search run has ended, done or stopped: nothing announced is read
  // ahead any more, what the run read is kept, and hosts made from now on
  // (to show a result) read the top level of whole decks again, as before
  // any setSearchingInside() or setSearchTerms(). Never throws.
  virtual void endRun() {}
};

// The attach step of the host procedures: binds to the instance just created,
// or, when none could be created, to the one already running (throws Failure
// when there is none).
std::unique_ptr<PresentationHost> attachToHost(HostFactory& hosts, std::unique_ptr<PresentationHost> created);
