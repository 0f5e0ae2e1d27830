// TextSnapshot: the static text of one container (the direct children
// that are static text) joined into one string, with search, per-glyph
// selection and highlight colour, the character nearest a point and the
// per-glyph run information. The snapshot keeps the path from its root to
// the container and finds the container and its text objects again, by
// depth or by instance name, whenever an operation runs: it never follows
// later changes of the tree.
//
// Invariant: the entries' lengths sum to the total length, which is the
// length of the joined text; the entries are ordered by tabIndex (stable
// on child order) and the text is joined in the same order, so every
// offset walk matches the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gc/collector/GCObject.h"
#include "render/geometry/Geometry.h"

namespace player {

class SObject;

// One glyph of getTextRunInfo, in pixels where the script object has them.
struct TextRunInfo {
  int32_t indexInRun;
  bool selected;
  std::string font;
  uint32_t color;
  double height;
  double matrixA, matrixB, matrixC, matrixD, matrixTx, matrixTy;
  bool hasCorners;
  double corners[8];  // corner0x, corner0y ... corner3y
};

class TextSnapshot final : public gc::GCFinalizedTracedObject {
 public:
  static constexpr int32_t kMaxPathLength = 32;

  // A built snapshot of the container, or none (a path deeper than 32
  // levels, a container of another kind, unreadable static text).
  static TextSnapshot* create(gc::GC* gc, SObject* container, bool byName, SObject* root);
  // Clears the selections of the snapshot's objects; the script object
  // calls it when it drops the snapshot (the collector then frees it).
  void destroy();

  int32_t charCount() const { return m_totalLength; }
  const std::u16string& text() const { return m_text; }
  // Orders begin and end (end raised to begin) and clamps both.
  void clampRange(int32_t* begin, int32_t* end) const;
  std::u16string getText(int32_t begin, int32_t end, bool lineEndings) const;
  std::u16string getSelectedText(bool lineEndings) const;
  bool getSelected(int32_t begin, int32_t end) const;
  int32_t findText(int32_t start, std::u16string_view text, bool caseSensitive) const;
  // x, y and the distance in pixels; -1 when no character lies near enough.
  int32_t hitTestTextNearPos(double x, double y, double maxDistance) const;
  void getTextRunInfo(int32_t begin, int32_t end, std::vector<TextRunInfo>* out) const;
  void setSelected(int32_t begin, int32_t end, uint8_t selected);
  void setSelectColor(uint32_t color);
  void clearSelections();

 private:
  struct Entry {
    int32_t length;
    int32_t depth;
    int32_t orderingKey;
    uintptr_t name;
  };
  explicit TextSnapshot(SObject* root) : m_root(root) {}
  bool build(SObject* container);
  SObject* resolveClip() const;
  SObject* entryObject(SObject* container, const Entry& entry) const;
  // Visits each entry with its object (none when gone) and its first
  // character offset; the visitor answers false to stop.
  template <class Visit>
  void forEachEntry(Visit visit) const;

  SObject* m_root;
  bool m_byName = false;
  int32_t m_pathLength = 0;
  int32_t m_pathDepths[kMaxPathLength] = {};
  uintptr_t m_pathNames[kMaxPathLength] = {};
  int32_t m_totalLength = 0;
  std::vector<Entry> m_entries;
  std::u16string m_text;
};

}  // namespace player
