// The classic text snapshot natives (see the header). A table gives each
// index its accepted argument counts; the range indexes convert the end
// to the snapshot's inclusive last character before they forward.
#include "classic/natives/TextSnapshotNatives.h"

#include <string>
#include <vector>

#include "classic/natives/NativeConversions.h"
#include "classic/natives/TransformNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "player/display/TextSnapshot.h"

namespace classic {

namespace {

// Each value is also a row number in kSnapshotArguments, so a new method needs its row at the same
// position and kSnapshotMethodCount raised by one.
enum TextSnapshotMethod : int32_t {
  kConstructSnapshot = 0,
  kCharCount = 1,
  kSetSelected = 2,
  kGetSelected = 3,
  kGetText = 4,
  kGetSelectedText = 5,
  kHitTestTextNearPos = 6,
  kFindText = 7,
  kSetSelectColor = 8,
  kGetTextRunInfo = 9,
  kSnapshotMethodCount = 10,
};

// The fewest and most arguments of each index.
struct ArgumentCounts {
  int32_t fewest;
  int32_t most;
};
// Rows follow the method index. Row 4 is {2, 3}, so getText takes a start, an end and an optional
// flag, and a call with one or four arguments is refused. A row missing at the end would silently
// read as {0, 0}.
constexpr ArgumentCounts kSnapshotArguments[kSnapshotMethodCount] = {
    {1, 1}, {0, 0}, {3, 3}, {2, 2}, {2, 3}, {0, 1}, {2, 3}, {3, 3}, {1, 1}, {2, 2},
};

// The inclusive last character of a range whose end lies one past it.
int32_t lastBeforeEnd(int32_t end) { return end == INT32_MIN ? end : end - 1; }

// Everything is resolved before the object is touched: a failure at any step returns with the
// object's kind and native data as they were, and later calls then find no new snapshot in it.
void constructSnapshot(ClassicNativeCall* call, ScriptObject* self) {
  if (call->argv[0].kind() != kAtomHandle || !call->isConstructing || !call->timeline) return;
  ClassicNatives& natives = *call->player;
  ClassicPlayerServices& services = natives.services();
  ScriptObject* caller = timelineScriptObject(services, call->timeline);
  TargetPaths* paths = natives.host().targetPaths();
  if (!caller || !paths) return;
  player::SObject* root = nullptr;
  player::SObject* limit = nullptr;
  paths->resolveRootTarget(&root, &limit, caller->securityContext(), true);
  // The argument names the clip whose text is captured, while the calling timeline only supplies
  // the security context for finding the root.
  player::SObject* container = timelineDisplayNode(natives, ScriptAtom::toScriptThread(call->argv[0]));
  if (!root || !container) return;
  player::TextSnapshot* snapshot = player::TextSnapshot::create(services.gc(), container, false, root);
  if (!snapshot) return;
  // Kind, data and release callback go in together, since snapshotOf trusts the kind to tell what
  // the data pointer is.
  self->replaceNativeData(kTextSnapshotObjectKind, snapshot, destroyNativeTextSnapshot);
}

void setText(ClassicNativeCall* call, const std::u16string& text) {
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::setString(call->result,
                        newStringRep16FromWide(services, text.c_str(), int64_t(text.size()), 6));
}

// One plain object a glyph, with the names the script class uses.
void setRunInfo(ClassicNativeCall* call, const std::vector<player::TextRunInfo>& glyphs) {
  // Names run in the order of the corners array, x at even and y at odd positions: k = 5 pairs
  // "corner2y" with corners[5].
  static const char* const kCorners[8] = {"corner0x", "corner0y", "corner1x", "corner1y",
                                          "corner2x", "corner2y", "corner3x", "corner3y"};
  ClassicNatives& natives = *call->player;
  ClassicPlayerServices& services = natives.services();
  ScriptObject* runs = natives.newArray();
  // The array goes into the result before the loop, so it is already referenced there while the
  // loop allocates objects and strings. With no glyphs the script gets an empty array.
  ScriptAtom::setObject(call->result, runs, services);
  for (const player::TextRunInfo& g : glyphs) {
    // Holds the glyph's object while its strings and properties are made; by the time this goes
    // out of scope, pushValue has put the object into the array.
    HeldAtom entry;
    ScriptObject* o = natives.newPlainObject();
    ScriptAtom::setObject(entry.atom, o, services);
    o->setNumberNamed("indexInRun", g.indexInRun);
    HeldAtom selected, font;
    ScriptAtom::setBoolean(selected.atom, g.selected);
    o->setVariableNamed("selected", selected.atom, 0);
    ScriptAtom::setString(font.atom, newStringRep16(services, g.font.c_str(), 6));
    o->setVariableNamed("font", font.atom, 0);
    o->setNumberNamed("color", g.color);
    o->setNumberNamed("height", g.height);
    const std::pair<const char*, double> matrix[6] = {{"matrix_a", g.matrixA},   {"matrix_b", g.matrixB},
                                                      {"matrix_c", g.matrixC},   {"matrix_d", g.matrixD},
                                                      {"matrix_tx", g.matrixTx}, {"matrix_ty", g.matrixTy}};
    for (const auto& [name, value] : matrix) o->setNumberNamed(name, value);
    // A glyph without corners gets none of the eight properties, rather than eight zeros.
    for (int32_t k = 0; g.hasCorners && k < 8; ++k) o->setNumberNamed(kCorners[k], g.corners[k]);
    natives.setInstanceOfGlobalClass(o, "Object", true);
    runs->pushValue(entry.atom, 0);
  }
}

// The snapshot of a kind-26 object; re-read after conversions, which may
// run script.
player::TextSnapshot* snapshotOf(ScriptObject* self) {
  // The native data is untyped, so the kind must be checked before the cast.
  if (self->kind() != kTextSnapshotObjectKind) return nullptr;
  return static_cast<player::TextSnapshot*>(self->nativeData());
}

}  // namespace

void destroyNativeTextSnapshot(ScriptObject*, void*) {
  // Nothing to free: the snapshot is collected memory, and the callback
  // runs when the object goes or after its native data was replaced, so
  // the object no longer names it. The selections stay too: the release may
  // run in the sweep that finalizes the snapshot's nodes; the next snapshot
  // of the clip clears them.
}

// Calls pass the receiver, index and argument count checks before anything is converted; a call
// that fails one of them leaves the result untouched.
void textSnapshotNatives(ClassicNativeCall* call) {
  ScriptObject* self = nativeReceiver(call, kTextSnapshotObjectKind);
  const int32_t index = call->methodIndex;
  // The bounds test must come before the table lookup below, which uses the index directly.
  if (!self || index < 0 || index >= kSnapshotMethodCount) return;
  const ArgumentCounts counts = kSnapshotArguments[index];
  if (call->argc < counts.fewest || call->argc > counts.most) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = natives.services();
  // Keeps the receiver referenced for the whole call, because converting an argument may run
  // script that drops other references to it.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, services);
  // Construction goes ahead of the snapshot test, which a new object could not pass yet.
  if (index == kConstructSnapshot) return constructSnapshot(call, self);
  // Without a snapshot the call ends here, before any argument conversion can run script.
  if (!snapshotOf(self)) return;
  // integer and number read argv without a bounds check, so use them only for positions the fewest
  // count guarantees or after testing argc. boolean checks for itself and gives false for an
  // absent argument.
  const auto integer = [&](int32_t i) { return nativeInteger(calls, call->argv[i]); };
  const auto number = [&](int32_t i) { return nativeNumber(calls, call->argv[i]); };
  const auto boolean = [&](int32_t i) { return i < call->argc && calls.atomToBoolean(call->argv[i]); };
  switch (index) {
    case kCharCount:
      return ScriptAtom::setNumber(call->result, snapshotOf(self)->charCount(), services);
    case kSetSelected: {
      // Arguments are converted from left to right, which script can observe, and all of them
      // before the snapshot is fetched again. A start of 2 and an end of 5 select characters 2, 3
      // and 4, as the end becomes 4.
      const int32_t start = integer(0), end = integer(1);
      const bool select = boolean(2);
      if (player::TextSnapshot* s = snapshotOf(self))
        s->setSelected(start, lastBeforeEnd(end), select ? 1 : 0);
      return;
    }
    case kGetSelected: {
      const int32_t start = integer(0), end = integer(1);
      if (player::TextSnapshot* s = snapshotOf(self))
        ScriptAtom::setBoolean(call->result, s->getSelected(start, lastBeforeEnd(end)));
      return;
    }
    case kGetText: {
      const int32_t start = integer(0), end = integer(1);
      const bool lineEndings = boolean(2);
      if (player::TextSnapshot* s = snapshotOf(self))
        setText(call, s->getText(start, lastBeforeEnd(end), lineEndings));
      return;
    }
    case kGetSelectedText: {
      const bool lineEndings = boolean(0);
      if (player::TextSnapshot* s = snapshotOf(self)) setText(call, s->getSelectedText(lineEndings));
      return;
    }
    case kHitTestTextNearPos: {
      // The distance is optional and counts as 0 when left out.
      const double x = number(0), y = number(1), distance = call->argc > 2 ? number(2) : 0;
      if (player::TextSnapshot* s = snapshotOf(self))
        ScriptAtom::setNumber(call->result, s->hitTestTextNearPos(x, y, distance), services);
      return;
    }
    case kFindText: {
      const int32_t start = integer(0);
      // The atom holds the converted string until findText returns. The view made from it below
      // points straight into the string's buffer, and converting the third argument may run script
      // in between.
      HeldAtom text;
      ScriptAtom::setString(text.atom, calls.atomToWideString(call->argv[1]));
      const bool caseSensitive = boolean(2);
      auto* rep = static_cast<StringRep16*>(text.atom.untaggedPointer());
      // A null string is searched for as empty text.
      const std::u16string_view units =
          rep ? std::u16string_view(rep->buffer(), size_t(rep->length())) : std::u16string_view();
      if (player::TextSnapshot* s = snapshotOf(self))
        ScriptAtom::setNumber(call->result, s->findText(start, units, caseSensitive), services);
      return;
    }
    case kSetSelectColor: {
      const uint32_t color = uint32_t(integer(0));
      // The top byte of the script's number is replaced by full opacity: 0x12FF8000 becomes
      // 0xFFFF8000.
      if (player::TextSnapshot* s = snapshotOf(self)) s->setSelectColor(0xFF000000u | (color & 0x00FFFFFFu));
      return;
    }
    case kGetTextRunInfo: {
      const int32_t start = integer(0), end = integer(1);
      player::TextSnapshot* s = snapshotOf(self);
      if (!s) return;
      // A snapshot without characters answers null, not an empty array, and does so only after
      // both arguments were converted.
      if (s->charCount() == 0) return ScriptAtom::setNull(call->result);
      // clampRange changes the pair in place, so it gets copies. The end is not lowered by one
      // here: 2 and 5 mean the four characters 2 to 5.
      int32_t first = start, last = end;
      s->clampRange(&first, &last);
      std::vector<player::TextRunInfo> glyphs;
      s->getTextRunInfo(first, last, &glyphs);
      return setRunInfo(call, glyphs);
    }
    default:
      return;
  }
}

}  // namespace classic
