// The native half of plumo.text.engine.TextLineMirrorRegion (player class
// 213): one rectangle of a text line over a run of adjacent atoms of an
// element that names an event mirror, chained to the regions of the same
// element on the line and on the lines before it; and the pieces that
// build a line's regions: the run of touching atom boxes and the making
// of a region with its place in the element's chain.
//
// Invariants: only the text engine makes regions (script construction is
// ArgumentError #2012); every reference is counted; a region's element is
// readable only while its line is valid (IllegalOperationError #2160).
#pragma once

#include <cstdint>
#include <vector>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ContentElementObject;
class PlayerToplevel;
class TextLineObject;

// A rectangle in pixels of the line, y down.
struct RegionBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The run of a mirrored element's atoms while a line's regions are built:
// an atom that touches the open run on one side (within a tenth of a
// pixel, left, right, top, bottom in that order) moves that side alone;
// any other atom closes the run and opens a new one.
class RegionRun {
 public:
  // False when the atom closed the open run: the closed box is in
  // *closed and the atom opened the next.
  bool add(const RegionBox& atom, RegionBox* closed);
  // True with the open run's box, which is then closed.
  bool close(RegionBox* closed);

 private:
  RegionBox m_box;
  bool m_open = false;
};

class TextLineMirrorRegionObject final : public PlayerScriptObject {
 public:
  // ArgumentError #2012 unless the text engine constructs it.
  TextLineMirrorRegionObject(VTable* ivtable, ScriptObject* prototype);
  ~TextLineMirrorRegionObject() override;

  // A new region of the line for the element and its mirror over the
  // rectangle (a Rectangle shared by the regions of one run), after
  // previous in the element's chain (none: the first).
  static TextLineMirrorRegionObject* make(PlayerToplevel* toplevel, TextLineObject* line,
                                          TextLineMirrorRegionObject* previous, ScriptObject* mirror,
                                          ContentElementObject* element, ScriptObject* bounds,
                                          const RegionBox& box);
  // The element while the line is valid, else null.
  ContentElementObject* elementQuietly() const;
  // The point (pixels of the line) lies in the rectangle, its right and
  // bottom edges outside.
  bool contains(double x, double y) const;
  bool pointerInside = false;

  // ---- natives ----
  ScriptObject* textLine();
  ScriptObject* nextRegion() { return m_nextRegion; }
  ScriptObject* previousRegion() { return m_previousRegion; }
  ScriptObject* mirror() { return m_mirror; }
  // IllegalOperationError #2160 while the line is not valid.
  ScriptObject* element();
  ScriptObject* bounds() { return m_bounds; }
  ScriptObject* graphicElement() { return m_graphicElement; }

 private:
  TextLineObject* m_textLine = nullptr;                    // counted
  TextLineMirrorRegionObject* m_nextRegion = nullptr;      // counted
  TextLineMirrorRegionObject* m_previousRegion = nullptr;  // counted
  ScriptObject* m_mirror = nullptr;                        // counted
  ContentElementObject* m_element = nullptr;               // counted
  ScriptObject* m_bounds = nullptr;                        // counted, a Rectangle
  ScriptObject* m_graphicElement = nullptr;                // counted
  RegionBox m_box;
};

// The regions of one line while they are built: the walk of the block's
// content enters and leaves the groups and hands over each closed run of
// a mirrored element (or of an element inside a mirrored group).
class MirrorRegionBuilder {
 public:
  MirrorRegionBuilder(PlayerToplevel* toplevel, TextLineObject* line, TextLineObject* previousLine)
      : m_toplevel(toplevel), m_line(line), m_previousLine(previousLine) {}

  // A group with a mirror waits for the runs of its elements until it is left.
  void enterGroup(ContentElementObject* group);
  void leaveGroup(ContentElementObject* group);
  // Whether the element's runs make regions: it has a mirror or a group
  // around it waits.
  bool wants(ContentElementObject* element) const;
  // One Rectangle of the box for the run; a region with it for each
  // waiting group (outermost first, with the group's mirror), then one for
  // the element when it has a mirror; each after the last region of its
  // element on this line, else on the line before.
  void makeRegions(ContentElementObject* element, const RegionBox& box);

 private:
  void makeRegion(ContentElementObject* element, ScriptObject* rectangle, const RegionBox& box);

  PlayerToplevel* m_toplevel;
  TextLineObject* m_line;
  TextLineObject* m_previousLine;
  std::vector<ContentElementObject*> m_waitingGroups;
};

// The regions of a line just filled: the walk of the block's content from
// its root over the line's text-block range [lineBegin, lineEnd) (its
// trailing white space outside), a graphic's run the bounds of the atom
// holding it in whole twips, a text element's runs those of its atoms in
// the range, in visual order.
void buildLineMirrorRegions(PlayerToplevel* toplevel, TextLineObject* line, TextLineObject* previousLine,
                            ContentElementObject* root, int32_t lineBegin, int32_t lineEnd);

class TextLineMirrorRegionClass final : public PlayerClassClosure {
 public:
  explicit TextLineMirrorRegionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
