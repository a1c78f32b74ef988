/*
 * Builds the places inside a top-level shape and converts them to names and back, such as "group
 * 2.1 table r2c3". The path of group members comes first and is carried over into the table,
 * diagram or chart place made from it. The two numbers after it depend on the kind: row and column
 * for a cell, the text's number for a diagram, zero otherwise. name() and fromName() spell the
 * same forms, so a change to one needs the same change in the other.
 */
#include "readers/SlidePlace.h"

#include <charconv>
#include <limits>

namespace {

// A number as the names write it: decimal digits, without a sign.
std::optional<int> numberAt(QStringView text, qsizetype& at) {
  const qsizetype from = at;
  qint64 n = 0;
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
    n = n * 10 + (text[at].unicode() - u'0');
    // Checked after each digit, so n never outgrows 64 bits however long the digits run. On
    // failure `at` may already have moved; the callers then give up on the whole name.
    if (n > std::numeric_limits<int>::max()) return std::nullopt;
    ++at;
  }
  if (at == from) return std::nullopt;
  return static_cast<int>(n);
}

void appendNumber(QString& out, int n) {
  // Room for the longest int, "-2147483648", at 11 characters; the end pointer makes a terminator
  // needless.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out += QLatin1StringView(digits, end);
}

// Moves `at` past the word only on a match, so a failed try leaves the position for the next
// alternative.
bool skip(QStringView text, qsizetype& at, QLatin1StringView word) {
  if (!text.sliced(at).startsWith(word)) return false;
  at += word.size();
  return true;
}

}  // namespace

SlidePlace SlidePlace::groupMember(const SlidePlace& group, int number) {
  // Works on a copy of the path, leaving `group` as it was: member 1 of "group 2" becomes "group
  // 2.1".
  QList<int> members = group.m_members;
  members.append(number);
  return SlidePlace(Kind::Shape, std::move(members), 0, 0);
}

SlidePlace SlidePlace::tableCell(const SlidePlace& table, int row, int column) {
  return SlidePlace(Kind::TableCell, table.m_members, row, column);
}

SlidePlace SlidePlace::diagramText(const SlidePlace& frame, int number) {
  return SlidePlace(Kind::DiagramText, frame.m_members, number, 0);
}

SlidePlace SlidePlace::chart(const SlidePlace& frame) {
  return SlidePlace(Kind::Chart, frame.m_members, 0, 0);
}

SlidePlace SlidePlace::notes() {
  return SlidePlace(Kind::Notes, {}, 0, 0);
}

QString SlidePlace::name() const {
  // Built by appending: names are made for every occurrence written out.
  QString out;
  out.reserve(24);
  // Puts a space before the word only when a group path precedes it: "chart" alone, "group 2
  // chart" inside a group.
  const auto inside = [&](QLatin1StringView what) {
    if (!out.isEmpty()) out += QLatin1Char(' ');
    out += what;
  };
  if (!m_members.isEmpty()) {
    out += QLatin1StringView("group ");
    for (qsizetype i = 0; i < m_members.size(); ++i) {
      if (i > 0) out += QLatin1Char('.');
      appendNumber(out, m_members[i]);
    }
  }
  switch (m_kind) {
    case Kind::Shape:
      break;
    case Kind::TableCell:
      inside(QLatin1StringView("table r"));
      appendNumber(out, m_first);
      out += QLatin1Char('c');
      appendNumber(out, m_second);
      break;
    case Kind::DiagramText:
      inside(QLatin1StringView("diagram "));
      appendNumber(out, m_first);
      break;
    case Kind::Chart:
      inside(QLatin1StringView("chart"));
      break;
    case Kind::Notes:
      out = QStringLiteral("notes");
      break;
  }
  return out;
}

// Accepts a name only as a whole; anything unknown, incomplete or left over gives nullopt. Leading
// zeros pass, so "group 02" reads as the place named "group 2".
std::optional<SlidePlace> SlidePlace::fromName(QStringView name) {
  if (name == QLatin1StringView("notes")) return notes();
  SlidePlace place;
  qsizetype at = 0;
  if (skip(name, at, QLatin1StringView("group "))) {
    do {
      const std::optional<int> member = numberAt(name, at);
      if (!member) return std::nullopt;
      place.m_members.append(*member);
    } while (skip(name, at, QLatin1StringView(".")));
    if (at == name.size()) return place;
    if (!skip(name, at, QLatin1StringView(" "))) return std::nullopt;
  } else if (name.isEmpty()) {
    // name() writes a shape outside any group as an empty string, so an empty name is valid here.
    return place;
  }
  if (skip(name, at, QLatin1StringView("table r"))) {
    const std::optional<int> row = numberAt(name, at);
    if (!row || !skip(name, at, QLatin1StringView("c"))) return std::nullopt;
    const std::optional<int> column = numberAt(name, at);
    if (!column) return std::nullopt;
    // The group path read so far goes in through `place` and comes back inside the new cell.
    place = tableCell(place, *row, *column);
  } else if (skip(name, at, QLatin1StringView("diagram "))) {
    const std::optional<int> number = numberAt(name, at);
    if (!number) return std::nullopt;
    place = diagramText(place, *number);
  } else if (skip(name, at, QLatin1StringView("chart"))) {
    place = chart(place);
  } else {
    return std::nullopt;
  }
  // Turns down text after a complete place, as in "table r2c3x".
  if (at != name.size()) return std::nullopt;
  return place;
}
