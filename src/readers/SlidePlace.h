#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// A place inside a slide below its top-level shapes, alike for every format:
// the readers make it, and the rows, the JSON, the deck store and the viewer
// carry it. Its name is the one way it is written ("group 2.1", "table r2c3",
// "group 1 table r1c2", "diagram 3", "chart", "notes"); the default place,
// named by the empty text, is the top-level shape itself.
class SlidePlace {
 public:
  enum class Kind {
    Shape,        // the top-level shape itself, or a member of a group in it
    TableCell,    // a cell of a table
    DiagramText,  // a text of a diagram (SmartArt), numbered in the order it shows them
    Chart,        // the texts of a chart
    Notes,        // the slide's speaker notes (in shape 0)
  };

  SlidePlace() = default;

  // Member `number` of a group (`group` the top-level shape for a group on
  // the slide itself, else the group member that is the group): "group 2",
  // "group 2.1".
  static SlidePlace groupMember(const SlidePlace& group, int number);
  // A cell of a table (`table` the top-level shape, or the group member that
  // holds it): "table r2c3", "group 1 table r1c2".
  static SlidePlace tableCell(const SlidePlace& table, int row, int column);
  // Text `number` of a diagram, and the texts of a chart, in a graphic frame
  // (`frame` as for a table): "diagram 3", "group 2 chart".
  static SlidePlace diagramText(const SlidePlace& frame, int number);
  static SlidePlace chart(const SlidePlace& frame);
  static SlidePlace notes();

  // The place a name names, or none when it names no place.
  static std::optional<SlidePlace> fromName(QStringView name);
  QString name() const;

  Kind kind() const { return m_kind; }
  // The top-level shape itself: no group member, no text inside it.
  bool isShapeItself() const { return m_kind == Kind::Shape && m_members.isEmpty(); }
  bool isNotes() const { return m_kind == Kind::Notes; }

  friend bool operator==(const SlidePlace&, const SlidePlace&) = default;

 private:
  SlidePlace(Kind kind, QList<int> members, int first, int second)
      : m_kind(kind), m_members(std::move(members)), m_first(first), m_second(second) {}

  Kind m_kind = Kind::Shape;
  QList<int> m_members;  // the group members it is in, outermost first (from 1)
  int m_first = 0;       // a cell's row, a diagram text's number (from 1)
  int m_second = 0;      // a cell's column (from 1)
};
