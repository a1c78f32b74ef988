#include "base/LooseText.h"

#include <QChar>
#include <algorithm>
#include <unordered_map>

#include "base/AsciiBytes.h"

namespace {

// Characters that only shape how a text is laid out or broken, and vanish.
bool isInvisible(char32_t c) {
  return c == 0x00AD                      // soft hyphen
         || (c >= 0x200B && c <= 0x200F)  // zero-width space, non-joiner, joiner; direction marks
         || (c >= 0x2060 && c <= 0x2064)  // word joiner and invisible operators
         || c == 0xFEFF                   // zero-width no-break space
         || c == 0x180E;                  // Mongolian vowel separator
}

// The ASCII form of a typographic quote, prime, dash or minus sign, or 0.
char16_t typographicAscii(char32_t c) {
  switch (c) {
    case 0x2018:  // left and right single quotes
    case 0x2019:
    case 0x201A:  // low-9 and high-reversed-9 single quotes
    case 0x201B:
    case 0x2032:  // prime, reversed prime
    case 0x2035:
    case 0x02B9:  // modifier letter prime, apostrophe
    case 0x02BC:
      return u'\'';
    case 0x201C:  // left and right double quotes
    case 0x201D:
    case 0x201E:  // low-9 and high-reversed-9 double quotes
    case 0x201F:
    case 0x2033:  // double prime, reversed double prime
    case 0x2036:
    case 0x02BA:  // modifier letter double prime
      return u'"';
    case 0x2010:  // hyphen, non-breaking hyphen, figure dash, en dash, em dash, horizontal bar
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2E3A:  // two- and three-em dashes
    case 0x2E3B:
    case 0xFE58:  // small em dash, small hyphen-minus, full-width hyphen-minus
    case 0xFE63:
    case 0xFF0D:
    case 0x2212:  // minus sign
      return u'-';
    default:
      return 0;
  }
}

bool isMark(char32_t c) {
  const QChar::Category k = QChar::category(c);
  return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

void appendPoint(QString& out, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    out += QChar(QChar::highSurrogate(c));
    out += QChar(QChar::lowSurrogate(c));
  } else {
    out += QChar(char16_t(c));
  }
}

// The loose form of one character beyond ASCII (empty when it vanishes).
QString looseCharacter(char32_t c, bool fold) {
  if (isInvisible(c)) return {};
  if (const char16_t a = typographicAscii(c)) return QString(QChar(a));
  if (QChar::category(c) == QChar::Separator_Space) return QStringLiteral(" ");
  const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
  QString out;
  for (const char32_t d : decomposed.toUcs4()) {
    if (const char16_t a = typographicAscii(d)) {
      out += QChar(a);
    } else if (QChar::category(d) == QChar::Separator_Space) {
      out += QLatin1Char(' ');
    } else if (isMark(d) || isInvisible(d)) {
      continue;
    } else if (fold && (d == 0x00DF || d == 0x1E9E)) {
      // After decomposition the sharp s is the only character whose full
      // case folding is more than the simple one.
      out += QStringLiteral("ss");
    } else {
      appendPoint(out, fold ? QChar::toCaseFolded(d) : d);
    }
  }
  return out;
}

// Characters beyond ASCII as they are met, each worked out once per thread.
const QString& looseCharacterCached(char32_t c, bool fold) {
  thread_local std::unordered_map<char32_t, QString> cache[2];
  auto& known = cache[fold ? 1 : 0];
  const auto it = known.find(c);
  if (it != known.end()) return it->second;
  return known.emplace(c, looseCharacter(c, fold)).first->second;
}

}  // namespace

LooseText::LooseText(const QString& text, bool matchCase) {
  const bool fold = !matchCase;
  if (isAsciiText(text)) {
    m_folded = fold ? text.toLower() : text;
    return;
  }
  const qsizetype n = text.size();
  m_folded.reserve(n);
  m_from.reserve(size_t(n));
  m_to.reserve(size_t(n));
  const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
  qsizetype lastChar = -1;  // the folded position where the last character that gave units begins
  for (qsizetype i = 0; i < n;) {
    const char16_t u = p[i];
    if (u < 0x80) {
      // A run of ASCII is taken whole, each unit its own character: most of
      // a text beyond ASCII is still ASCII.
      qsizetype end = i + 1;
      while (end < n && p[end] < 0x80) ++end;
      const qsizetype at = m_folded.size();
      m_folded.append(QStringView(p + i, end - i));
      if (fold) {
        QChar* out = m_folded.data() + at;
        for (qsizetype k = 0; k < end - i; ++k) out[k] = QChar(asciiLower(out[k].unicode()));
      }
      for (qsizetype k = i; k < end; ++k) {
        m_from.push_back(int(k));
        m_to.push_back(int(k + 1));
      }
      lastChar = m_folded.size() - 1;
      i = end;
      continue;
    }
    char32_t c = u;
    qsizetype width = 1;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      c = QChar::surrogateToUcs4(u, p[i + 1]);
      width = 2;
    }
    const QString& loose = QChar::isSurrogate(c) ? QString(QChar(u)) : looseCharacterCached(c, fold);
    if (loose.isEmpty()) {
      // A combining mark belongs to the character before it.
      if (lastChar >= 0 && isMark(c)) std::fill(m_to.begin() + lastChar, m_to.end(), int(i + width));
    } else {
      lastChar = m_folded.size();
      m_folded += loose;
      m_from.insert(m_from.end(), size_t(loose.size()), int(i));
      m_to.insert(m_to.end(), size_t(loose.size()), int(i + width));
    }
    i += width;
  }
}

qsizetype LooseText::foldedPositionOf(qsizetype original) const {
  if (m_from.empty()) return original;
  return std::lower_bound(m_from.begin(), m_from.end(), int(original)) - m_from.begin();
}

std::optional<FoundRange> LooseText::originalRange(qsizetype start, qsizetype length) const {
  if (m_from.empty()) return FoundRange{int(start) + 1, int(length)};
  const qsizetype end = start + length;
  const size_t s = size_t(start), e = size_t(end);
  if (start > 0 && m_from[s - 1] == m_from[s]) return std::nullopt;
  if (end < m_folded.size() && m_from[e] == m_from[e - 1]) return std::nullopt;
  return FoundRange{m_from[s] + 1, m_to[e - 1] - m_from[s]};
}

QString looseTerm(const QString& term, bool matchCase) {
  return LooseText(term, matchCase).folded();
}
