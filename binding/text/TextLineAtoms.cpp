// The atom queries of a text line (see TextLineClasses.h): one walk of the
// line program over its atoms in visual order (each cluster, each caret
// stop of a merged cluster, each inline object; a nested group's own
// clusters in place of the group) that stops at the first atom matching a
// point, a character index or an atom index, and fills the line's cache.
#include <algorithm>
#include <cmath>
#include <vector>

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextLineClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "text/engine/core/FixedPoint.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The atom's five values for its edges a0 and a1 and centre m along the
// line, the line box's ascent and descent words (top and bottom), at the
// origin (x, y) of the program walked and the atom's rotation.
void placeAtom(TextLineAtom& atom, uint32_t rotation, int32_t x, int32_t y, int32_t a0, int32_t m, int32_t a1,
               int32_t top, int32_t bottom) {
  switch (rotation & 3) {
    case 1:
      atom.left = x - top, atom.bottom = -a0 - y, atom.right = x - bottom, atom.top = -a1 - y;
      atom.center = -m - y;
      return;
    case 2:
      atom.left = x - a1, atom.bottom = top - y, atom.right = x - a0, atom.top = bottom - y;
      atom.center = x - m;
      return;
    case 3:
      atom.left = x + bottom, atom.bottom = a1 - y, atom.right = x + top, atom.top = a0 - y;
      atom.center = m - y;
      return;
    default:
      atom.left = x + a0, atom.bottom = -y - bottom, atom.right = x + a1, atom.top = -y - top;
      atom.center = x + m;
      return;
  }
}

struct AtomWalk : cts::LineVisitor {
  enum Mode { kAtPoint, kAtCharIndex, kAtIndex } mode;
  int32_t first, second;  // the point (x, y), or the index asked
  int32_t ascent, descent;
  int32_t originX = 0, originY = 0;
  uint32_t rotation = 0;  // of the nested programs walked into
  int32_t index = 0;      // of the next atom
  bool objectInCluster = false;
  uint32_t objectClientWord = 0;
  int32_t objectY = 0;  // in the frame of the program walked
  const cts::LineIterator* iterator = nullptr;
  bool skipCluster = false;  // the outer cluster of a group just walked
  TextLineAtom atom = {};
  std::vector<TextLineAtom>* every = nullptr;  // collects them all, matching none
  uint32_t graphicClientWord = 0;
  bool graphic = false;

  AtomWalk(Mode m, int32_t a, int32_t b, int32_t lineAscent, int32_t lineDescent)
      : LineVisitor{nullptr, onObject, onGroup, onCluster},
        mode(m),
        first(a),
        second(b),
        ascent(lineAscent),
        descent(lineDescent) {}
  static AtomWalk& of(LineVisitor* v) { return *static_cast<AtomWalk*>(v); }

  static int32_t onObject(LineVisitor* v, uint32_t, uint32_t, uint32_t clientWord, int32_t, int32_t y,
                          uint32_t) {
    AtomWalk& w = of(v);
    w.objectInCluster = true;
    w.objectClientWord = clientWord;
    w.objectY = y;
    return 0;
  }
  // The line box's ascent and descent words, for an inline graphic widened
  // to its box turned by the atom's rotation at the graphic's height (y up).
  void atomBox(bool object, uint32_t rotation, int32_t& top, int32_t& bottom) const {
    top = ascent, bottom = descent;
    const cts::InlineObjectBox* box = object && iterator ? iterator->inlineBoxFor(objectClientWord) : nullptr;
    if (!box) return;
    int32_t l = box->left, r = box->right, t = box->top, b = box->bottom;
    cts::rotateBox(rotation, l, r, t, b);
    top = std::max({top, objectY + t, objectY + b});
    bottom = std::min({bottom, objectY + t, objectY + b});
  }
  static int32_t onGroup(LineVisitor* v, const cts::LineProgram* nested, int32_t x, int32_t y,
                         uint32_t groupRotation) {
    AtomWalk& w = of(v);
    const int32_t savedX = w.originX, savedY = w.originY;
    const uint32_t savedRotation = w.rotation;
    w.originX += x;
    w.originY += y;
    w.rotation = cts::addRotation(w.rotation, groupRotation);
    const int32_t stopped = nested ? cts::walkLineProgram(nested, w) : 0;
    w.originX = savedX;
    w.originY = savedY;
    w.rotation = savedRotation;
    w.skipCluster = true;
    return stopped;
  }
  static int32_t onCluster(LineVisitor* v, int32_t xLeft, int32_t xCenter, int32_t xRight, uint32_t leftIndex,
                           uint32_t rightIndex, bool wordLeft, bool, uint32_t level,
                           uint32_t clusterRotation) {
    AtomWalk& w = of(v);
    const bool object = w.objectInCluster;
    w.objectInCluster = false;
    if (w.skipCluster) {
      w.skipCluster = false;
      return 0;
    }
    const int32_t atomIndex = w.index++;
    TextLineAtom atom;
    const bool odd = (level & 1) != 0;
    atom.beginIndex = int32_t(odd ? rightIndex : leftIndex);
    atom.endIndex = int32_t(odd ? leftIndex : rightIndex);
    atom.rotation = cts::addRotation(w.rotation, clusterRotation);
    atom.bidiLevel = int32_t(level);
    atom.wordBoundaryOnLeft = wordLeft;
    int32_t top, bottom;
    w.atomBox(object, atom.rotation, top, bottom);
    placeAtom(atom, atom.rotation, w.originX, w.originY, xLeft, xCenter, xRight, top, bottom);
    if (w.every) {
      w.every->push_back(atom);
      return 0;
    }
    bool matches = false;
    switch (w.mode) {
      case kAtPoint:
        matches =
            atom.left <= w.first && w.first <= atom.right && atom.top <= w.second && w.second <= atom.bottom;
        break;
      case kAtCharIndex:
        matches = atom.beginIndex <= w.first && w.first < atom.endIndex;
        break;
      case kAtIndex:
        matches = atomIndex == w.first;
        break;
    }
    if (!matches) return 0;
    w.atom = atom;
    w.graphic = object;
    w.graphicClientWord = w.objectClientWord;
    return atomIndex + 1;
  }
};

}  // namespace

bool TextLineObject::findAtom(AtomQuery query, int32_t first, int32_t second) {
  const cts::LineProgram* program = m_lineIterator ? m_lineIterator->program() : nullptr;
  if (!program) return false;
  constexpr AtomWalk::Mode kModes[] = {AtomWalk::kAtPoint, AtomWalk::kAtCharIndex, AtomWalk::kAtIndex};
  AtomWalk walk(kModes[int(query)], first, second, m_baselines[6], m_baselines[7]);
  walk.iterator = m_lineIterator;
  const int32_t found = cts::walkLineProgram(program, walk);
  if (found == 0) return false;
  m_atomCacheIndex = found - 1;
  m_atom = walk.atom;
  ScriptObject* element = nullptr;
  if (walk.graphic) {
    const Atom value = m_lineIterator->graphicElementFor(walk.graphicClientWord);
    if (atomIsObject(value) && !atomIsNull(value)) element = static_cast<ScriptObject*>(atomPtr(value));
  }
  gc::writeBarrierRC(&m_atomGraphicElement, element);
  return true;
}

std::vector<TextLineAtom> TextLineObject::atoms() {
  std::vector<TextLineAtom> every;
  const cts::LineProgram* program = m_lineIterator ? m_lineIterator->program() : nullptr;
  if (!program) return every;
  AtomWalk walk(AtomWalk::kAtIndex, -1, 0, m_baselines[6], m_baselines[7]);
  walk.iterator = m_lineIterator;
  walk.every = &every;
  cts::walkLineProgram(program, walk);
  return every;
}

const TextLineAtom& TextLineObject::atomAt(int32_t atomIndex) {
  if (atomIndex < 0 || atomIndex >= atomCount())
    playerToplevelOf(this)->throwRangeError(kIndexOutOfBoundsError);
  if (atomIndex != m_atomCacheIndex) findAtom(AtomQuery::kAtIndex, atomIndex, 0);
  return m_atom;
}

int32_t TextLineObject::getAtomIndexAtCharIndex(int32_t charIndex) {
  return findAtom(AtomQuery::kAtCharIndex, charIndex, 0) ? m_atomCacheIndex : -1;
}

int32_t TextLineObject::doGetAtomIndexAtPoint(double x, double y) {
  // Every atom lies within the 32-bit range of 1/2048 pixel: a point
  // outside it (or NaN) is in none, where ToInt32 would wrap it onto one.
  constexpr double kReach = 1 << 20;
  if (!(std::fabs(x) < kReach) || !(std::fabs(y) < kReach)) return -1;
  return findAtom(AtomQuery::kAtPoint, toLayoutUnits(x), toLayoutUnits(y)) ? m_atomCacheIndex : -1;
}

ScriptObject* TextLineObject::getAtomBounds(int32_t atomIndex) {
  const TextLineAtom& atom = atomAt(atomIndex);
  PlayerToplevel* top = playerToplevelOf(this);
  return top->constructWithSignature<"nnnn">(top->getClassById(p::cls::Rectangle), atom.left / 2048.0,
                                             atom.top / 2048.0, (atom.right - atom.left) / 2048.0,
                                             (atom.bottom - atom.top) / 2048.0);
}

int32_t TextLineObject::getAtomBidiLevel(int32_t atomIndex) { return atomAt(atomIndex).bidiLevel; }

String* TextLineObject::getAtomTextRotation(int32_t atomIndex) {
  const uint32_t rotation = atomAt(atomIndex).rotation;
  return rotation < 4 ? vocabularyWord(core(), kLineRotationWords, int32_t(rotation)) : nullptr;
}

int32_t TextLineObject::getAtomTextBlockBeginIndex(int32_t atomIndex) { return atomAt(atomIndex).beginIndex; }
int32_t TextLineObject::getAtomTextBlockEndIndex(int32_t atomIndex) { return atomAt(atomIndex).endIndex; }
double TextLineObject::getAtomCenter(int32_t atomIndex) { return atomAt(atomIndex).center / 2048.0; }
AotBool TextLineObject::getAtomWordBoundaryOnLeft(int32_t atomIndex) {
  return atomAt(atomIndex).wordBoundaryOnLeft;
}

ScriptObject* TextLineObject::getAtomGraphic(int32_t atomIndex) {
  atomAt(atomIndex);
  if (!m_atomGraphicElement) return nullptr;
  return static_cast<GraphicElementObject*>(m_atomGraphicElement)->graphic();
}

}  // namespace velmora
