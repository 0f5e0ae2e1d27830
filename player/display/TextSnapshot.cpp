// Text snapshots: building from a container's static text, finding the
// container and the text objects again through the stored path, and the
// text, search, selection, nearest-character and run operations.
//
// Invariant: every operation resolves the container first and treats a
// missing container or object as empty; character offsets count across the
// entries in their order.
#include "player/display/TextSnapshot.h"

#include <algorithm>
#include <cmath>

#include "gc/barriers/WriteBarrier.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/display/StaticText.h"

namespace player {

namespace {

// A null object gets the kind -1 so that it needs no test of its own in the comparison below.
bool isContainer(const SObject* object) {
  const int32_t kind = object ? object->kind() : -1;
  return kind == kSpriteCharacter || kind == kLoadedMovieRoot || kind == kStageCharacter;
}

// Folds only A to Z, by adding 32 (65 becomes 97). Other characters, accented letters included,
// come back unchanged, so a search without case still tells those apart.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The name of a DefineFont2/3 font from its name in the font body, or of a
// DefineFont font from its DefineFontInfo; empty when unreadable.
std::string fontName(const CharacterDefinition* font) {
  if (!font) return {};
  const FontPart& part = font->kindData.font;
  const uint8_t* data = part.infoData;
  int32_t length = part.infoLength;
  if (font->tagCode != 10) {
    // The flags and language bytes come before the name's length byte.
    if (!part.fontData || part.fontLength < 3) return {};
    // Skipping two bytes leaves the name's length byte first, the same layout as the
    // DefineFontInfo data. The check for at least 3 bytes above guarantees that this length byte
    // exists.
    data = part.fontData + 2;
    length = part.fontLength - 2;
  }
  // The first byte counts the name's characters and must fit in what follows it. With 6 bytes in
  // all, a count of 5 is accepted, while a count of 6 would read past the end and gives an empty
  // name.
  if (!data || length < 1 || data[0] > length - 1) return {};
  return std::string(reinterpret_cast<const char*>(data + 1), data[0]);
}

}  // namespace

// The root is stored through the write barrier after construction, hence the null given to the
// constructor. When the build fails, the half-made object is emptied and left to the collector.
TextSnapshot* TextSnapshot::create(gc::GC* gc, SObject* container, bool byName, SObject* root) {
  auto* snapshot = new (gc) TextSnapshot(nullptr);
  gc::writeBarrier(&snapshot->m_root, root);
  snapshot->m_byName = byName;
  if (snapshot->build(container)) return snapshot;
  snapshot->m_entries.clear();
  snapshot->m_text.clear();
  snapshot->m_totalLength = 0;
  return nullptr;
}

bool TextSnapshot::build(SObject* container) {
  if (!isContainer(container) || !container->timeline()) return false;
  // The path: the container and each ancestor up to the root.
  int32_t levels = 0;
  // The root itself is not counted, so a snapshot of the root has a path of length 0 and
  // resolveClip answers the root directly.
  for (SObject* o = container; o && o != m_root && o->parent(); o = o->parent()) ++levels;
  if (levels > kMaxPathLength) return false;
  m_pathLength = levels;
  // The walk goes upwards but the path is filled from its end, so index 0 is the child nearest the
  // root. For root > A > B, B is stored at 1 and A at 0, the order in which resolveClip descends.
  int32_t at = levels - 1;
  for (SObject* o = container; at >= 0; o = o->parent(), --at) {
    m_pathDepths[at] = o->depth();
    m_pathNames[at] = o->name();
  }
  struct Piece {
    Entry entry;
    std::u16string text;
  };
  // The pieces are gathered locally and reach the members only after sorting, because text and
  // entries must be appended in the same order for the offsets to match.
  std::vector<Piece> pieces;
  for (SObject* child = container->firstChild(); child; child = child->nextSibling()) {
    if (child->kind() != kStaticTextCharacter) continue;
    Piece piece{{0, child->depth(), child->props().tabIndex, m_byName ? child->name() : 0}, {}};
    bool lineBreak;
    // One unreadable text object fails the whole snapshot. INT32_MAX as the last index asks for
    // the object's entire text.
    if (!staticTextRange(child, 0, INT32_MAX, nullptr, &piece.text, &lineBreak)) return false;
    piece.entry.length = int32_t(piece.text.size());
    pieces.push_back(std::move(piece));
  }
  // Stability matters because objects often share a tab index. Keys 3, -1, 3 come out as -1, then
  // the two 3s in child order.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.entry.orderingKey < b.entry.orderingKey; });
  for (Piece& piece : pieces) {
    m_text += piece.text;
    m_totalLength += piece.entry.length;
    m_entries.push_back(piece.entry);
  }
  // Must come last: it finds the objects through the path and the entries filled above. Highlights
  // left on these text objects by earlier use are removed here.
  clearSelections();
  return true;
}

void TextSnapshot::destroy() { clearSelections(); }

// Descends from the root one stored level at a time, taking the first child that matches. A level
// without a match leaves current null and ends the loop. The object finally reached must still be
// a container, since another object may have taken its place.
SObject* TextSnapshot::resolveClip() const {
  SObject* current = m_root;
  for (int32_t level = 0; current && level < m_pathLength; ++level) {
    SObject* next = nullptr;
    for (SObject* child = current->firstChild(); child && !next; child = child->nextSibling()) {
      if (m_byName ? child->name() == m_pathNames[level] : child->depth() == m_pathDepths[level])
        next = child;
    }
    current = next;
  }
  return isContainer(current) ? current : nullptr;
}

SObject* TextSnapshot::entryObject(SObject* container, const Entry& entry) const {
  for (SObject* child = container ? container->firstChild() : nullptr; child; child = child->nextSibling()) {
    if (m_byName ? child->name() == entry.name
                 : child->depth() == entry.depth && child->kind() == kStaticTextCharacter)
      return child;
  }
  return nullptr;
}

// The container is looked up once per walk, each entry's object separately. An entry whose object
// is gone is still visited, with null, and still advances the offset, so the entries after it keep
// their character positions.
template <class Visit>
void TextSnapshot::forEachEntry(Visit visit) const {
  SObject* container = resolveClip();
  if (!container) return;
  int32_t offset = 0;
  for (const Entry& entry : m_entries) {
    if (!visit(entry, entryObject(container, entry), offset)) return;
    offset += entry.length;
  }
}

// The end is inclusive. With 10 characters, 5 and 2 become 5 and 5, and 4 and 50 become 4 and 9.
// For an empty text both become 0 although no character exists there, so callers must cope with
// that.
void TextSnapshot::clampRange(int32_t* begin, int32_t* end) const {
  if (*end < *begin) *end = *begin;
  const int32_t last = std::max(m_totalLength - 1, 0);
  *begin = std::clamp(*begin, 0, last);
  *end = std::clamp(*end, 0, last);
}

std::u16string TextSnapshot::getText(int32_t begin, int32_t end, bool lineEndings) const {
  if (!resolveClip() || m_totalLength == 0) return {};
  clampRange(&begin, &end);
  // Without line endings the stored text is enough, and the inclusive end needs the + 1: 2 to 4 is
  // three characters. With line endings the text is read again from the objects.
  if (!lineEndings) return m_text.substr(size_t(begin), size_t(end - begin + 1));
  std::u16string out;
  const std::u16string newline = u"\n";
  const SObject* previous = nullptr;
  forEachEntry([&](const Entry& entry, SObject* object, int32_t offset) {
    // Turns the global range into one local to the entry. For entries of 5 and 4 characters and
    // the range 3 to 6, the first gives 3 to 4 and the second, at offset 5, gives 0 to 1. An entry
    // outside the range ends up with first above last.
    const int32_t first = std::max(begin - offset, 0), last = std::min(end - offset, entry.length - 1);
    if (object && first <= last) {
      std::u16string piece;
      bool lineBreak;
      if (staticTextRange(object, first, last, &newline, &piece, &lineBreak)) {
        // The line break goes between the texts of two different objects, so none precedes the
        // first piece or follows the last.
        if (previous && previous != object) out += newline;
        out += piece;
        previous = object;
      }
    }
    // Continues only while the range reaches beyond this entry. With an end of 6, an entry ending
    // before offset 5 goes on and one ending before offset 9 stops.
    return offset + entry.length <= end;
  });
  return out;
}

std::u16string TextSnapshot::getSelectedText(bool lineEndings) const {
  std::u16string out;
  const std::u16string newline = u"\n";
  const SObject* previous = nullptr;
  forEachEntry([&](const Entry& entry, SObject* object, int32_t offset) {
    for (int32_t i = 0; object && i < entry.length; ++i) {
      // Selection is asked of the text object glyph by glyph, since selected characters need not
      // be adjacent. Each selected one is appended on its own.
      if (!isGlyphSelected(object, i, i)) continue;
      if (lineEndings) {
        std::u16string piece;
        bool lineBreak;
        if (!staticTextRange(object, i, i, &newline, &piece, &lineBreak)) continue;
        if (previous && previous != object) out += newline;
        out += piece;
        previous = object;
      } else {
        out += m_text[size_t(offset + i)];
      }
    }
    return true;
  });
  return out;
}

// Answers true as soon as one entry's share of the range is reported selected, and the walk then
// stops. Entries whose object is gone count as unselected.
bool TextSnapshot::getSelected(int32_t begin, int32_t end) const {
  clampRange(&begin, &end);
  bool selected = false;
  forEachEntry([&](const Entry& entry, SObject* object, int32_t offset) {
    const int32_t first = std::max(begin - offset, 0), last = std::min(end - offset, entry.length - 1);
    if (object && first <= last && isGlyphSelected(object, first, last)) selected = true;
    return !selected && offset + entry.length <= end;
  });
  return selected;
}

// Searches the joined text without looking up any object. Entries are joined without a separator,
// so a match may begin in one text object and end in the next. An empty search text finds nothing.
int32_t TextSnapshot::findText(int32_t start, std::u16string_view text, bool caseSensitive) const {
  if (start < 0 || start >= m_totalLength || text.empty() || m_text.empty()) return -1;
  // The last position tried still leaves room for the whole search text: for 3 characters in a
  // text of 10 it is 7.
  for (size_t i = size_t(start); i + text.size() <= m_text.size(); ++i) {
    bool match = true;
    for (size_t j = 0; j < text.size() && match; ++j) {
      const char16_t a = m_text[i + j], b = text[j];
      match = caseSensitive ? a == b : lowerAscii(a) == lowerAscii(b);
    }
    if (match) return int32_t(i);
  }
  return -1;
}

int32_t TextSnapshot::hitTestTextNearPos(double x, double y, double maxDistance) const {
  const SPOINT point{roundToInt(x * 20.0), roundToInt(y * 20.0)};
  const int64_t distance = std::llabs(int64_t(roundToInt(maxDistance * 20.0)));
  // Distances are compared squared, in twips, which avoids a square root: 5 pixels are 100 twips
  // and give a limit of 10000. Anything from 32767 twips up is held at that value.
  const int64_t limit = distance >= 32767 ? int64_t(32767) * 32767 : distance * distance;
  int64_t best = INT64_MAX;
  int32_t nearest = -1, inside = -1;
  const PlayerVersion* player = m_root ? m_root->host()->playerRole().rasterPlayer() : nullptr;
  forEachEntry([&](const Entry&, SObject* object, int32_t offset) {
    if (!object) return true;
    int32_t index = offset;
    walkStaticGlyphs(object, nullptr, [&](const StaticGlyph& g) {
      // The index advances before any early return, so a glyph without font or cell still uses up
      // its character position.
      const int32_t character = index++;
      SRECT cell;
      if (!g.font || !glyphCell(object, g.font, g.glyph, &cell)) return true;
      if (limit > 0) {
        SPOINT centre{int32_t((int64_t(cell.xmin) + cell.xmax) / 2),
                      int32_t((int64_t(cell.ymin) + cell.ymax) / 2)};
        matrixTransformPoint(g.matrix, centre, &centre);
        const int64_t dx = int64_t(centre.x) - point.x, dy = int64_t(centre.y) - point.y;
        // Centres more than 32766 twips away on either axis are ignored. The strict comparison
        // keeps the earlier character when two are equally near.
        if (std::llabs(dx) <= 32766 && std::llabs(dy) <= 32766 && dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          nearest = character;
        }
      }
      MATRIX inverse;
      SPOINT local;
      // The point is taken back into the glyph's own space instead of transforming the cell, so
      // the containment test also holds for rotated or skewed text.
      if (matrixInvert(g.matrix, &inverse, player)) {
        matrixTransformPoint(inverse, point, &local);
        if (rectContainsPoint(cell, local)) {
          inside = character;
          return false;
        }
      }
      return true;
    });
    return inside < 0;
  });
  // A character whose cell contains the point wins over one with a nearer centre, whatever the
  // distance limit. Otherwise the limit is inclusive: with 100 twips, a centre 60 and 80 away
  // (3600 + 6400) is accepted.
  if (inside >= 0) return inside;
  return nearest >= 0 && limit >= best ? nearest : -1;
}

void TextSnapshot::getTextRunInfo(int32_t begin, int32_t end, std::vector<TextRunInfo>* out) const {
  const bool floatForm = m_root && m_root->host()->playerRole().isVersion8OrLater();
  forEachEntry([&](const Entry&, SObject* object, int32_t offset) {
    if (!object) return true;
    int32_t index = offset;
    walkStaticGlyphs(object, nullptr, [&](const StaticGlyph& g) {
      const int32_t character = index++;
      // The range is used as given, without clampRange, and includes its end. An end below begin
      // therefore yields no runs.
      if (character < begin || character > end) return true;
      TextRunInfo info{};
      info.indexInRun = g.indexInRecord;
      info.selected = g.selected != 0;
      info.font = fontName(g.font);
      info.color = g.color;
      info.height = g.height / 20.0;
      MATRIX m = g.matrix;
      if (floatForm && !matrixIsFloat(m)) matrixToFloat(&m);
      // Takes the text height out of the matrix: at height 240, a scale of 0.234375 (240 / 1024)
      // is reported as 1. A height of 0 gives zeros instead of a division by zero.
      const double norm = g.height ? 1024.0 / g.height : 0.0;
      info.matrixA = matrixGetA(m) * norm;
      info.matrixB = matrixGetB(m) * norm;
      info.matrixC = matrixGetC(m) * norm;
      info.matrixD = matrixGetD(m) * norm;
      info.matrixTx = m.tx / 20.0;
      info.matrixTy = m.ty / 20.0;
      SRECT cell;
      info.hasCorners = g.font && glyphCell(object, g.font, g.glyph, &cell);
      // Corner k fills slots 2k and 2k + 1, in pixels. Without a font or cell the corners keep the
      // zeros from the initialiser and hasCorners is false.
      for (int32_t k = 0; info.hasCorners && k < 4; ++k) {
        SPOINT corner;
        rectGetPoint(cell, k, &corner);
        matrixTransformPoint(g.matrix, corner, &corner);
        info.corners[2 * k] = corner.x / 20.0;
        info.corners[2 * k + 1] = corner.y / 20.0;
      }
      out->push_back(std::move(info));
      return true;
    });
    return true;
  });
}

void TextSnapshot::setSelected(int32_t begin, int32_t end, uint8_t selected) {
  if (!resolveClip()) return;
  clampRange(&begin, &end);
  forEachEntry([&](const Entry& entry, SObject* object, int32_t offset) {
    const int32_t first = std::max(begin - offset, 0), last = std::min(end - offset, entry.length - 1);
    // The range is split among the text objects, each getting its own local part. The entry's full
    // length goes along with it, not just the length of that part.
    if (object && first <= last) setGlyphsSelected(object, entry.length, first, last, selected);
    return offset + entry.length <= end;
  });
}

void TextSnapshot::setSelectColor(uint32_t color) {
  forEachEntry([&](const Entry& entry, SObject* object, int32_t) {
    if (object) setSelectionColor(object, entry.length, color);
    return true;
  });
}

void TextSnapshot::clearSelections() {
  forEachEntry([&](const Entry&, SObject* object, int32_t) {
    if (object) clearTextSelection(object);
    return true;
  });
}

}  // namespace player
