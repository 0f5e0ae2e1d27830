// TextSnapshot's natives over the display core's snapshot (see
// TextSnapshotClasses.h).
#include "binding/text/TextSnapshotClasses.h"

#include <string>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/text/TextField.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/display/SObject.h"
#include "player/display/TextSnapshot.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// Serves script calls by converting their arguments, forwarding them to the display core's
// snapshot and turning the results into script strings, numbers and objects. newTextSnapshot takes
// the snapshot first, constructs the script object natively and attaches the snapshot last. Until
// that happens the natives find a null snapshot and answer as they would for an empty text.
std::u16string copyUnits(const String* text) {
  std::u16string units;
  units.reserve(size_t(text->length()));
  for (int32_t i = 0; i < text->length(); ++i) units.push_back(char16_t(text->unitAt(i)));
  return units;
}

// The inclusive last character of a range whose end lies one past it.
int32_t lastBefore(int32_t endIndex) { return endIndex == INT32_MIN ? endIndex : endIndex - 1; }

}  // namespace

TextSnapshotObject::TextSnapshotObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  // createInstance runs this constructor, so the check stands in the way of script construction;
  // newTextSnapshot goes through constructNative instead.
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
}

// The snapshot goes with the object; its objects' highlights are left as
// they are, since the nodes may be finalized in the same collection. The
// next snapshot of the container clears them.
TextSnapshotObject::~TextSnapshotObject() { m_snapshot = nullptr; }

// The barrier tells the collector about the new reference. A plain store during marking could
// leave a snapshot held only by this object unmarked.
void TextSnapshotObject::attach(player::TextSnapshot* snapshot) { gc::writeBarrier(&m_snapshot, snapshot); }

int32_t TextSnapshotObject::charCount() { return m_snapshot ? m_snapshot->charCount() : 0; }

int32_t TextSnapshotObject::findText(int32_t beginIndex, String* textToFind, AotBool caseSensitive) {
  // This comes before the snapshot test, so a null text throws even without a snapshot, and before
  // copyUnits, which dereferences the string.
  if (!textToFind) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1("textToFind"));
  if (!m_snapshot) return -1;
  return m_snapshot->findText(beginIndex, copyUnits(textToFind), caseSensitive);
}

AotBool TextSnapshotObject::getSelected(int32_t beginIndex, int32_t endIndex) {
  // The script's end is exclusive: 2 and 5 become 2 and 4, the characters 2, 3 and 4. lastBefore
  // leaves INT32_MIN as it is because subtracting one would overflow.
  return m_snapshot && m_snapshot->getSelected(beginIndex, lastBefore(endIndex));
}

void TextSnapshotObject::setSelected(int32_t beginIndex, int32_t endIndex, AotBool select) {
  if (m_snapshot) m_snapshot->setSelected(beginIndex, lastBefore(endIndex), select ? 1 : 0);
}

String* TextSnapshotObject::getSelectedText(AotBool includeLineEndings) {
  return core()->newStringFromUtf16(m_snapshot ? m_snapshot->getSelectedText(includeLineEndings) : u"");
}

String* TextSnapshotObject::getText(int32_t beginIndex, int32_t endIndex, AotBool includeLineEndings) {
  // The end is already inclusive here and must not go through lastBefore: 2 and 4 cover three
  // characters.
  return core()->newStringFromUtf16(m_snapshot ? m_snapshot->getText(beginIndex, endIndex, includeLineEndings)
                                               : u"");
}

double TextSnapshotObject::hitTestTextNearPos(double x, double y, double maxDistance) {
  return m_snapshot ? m_snapshot->hitTestTextNearPos(x, y, maxDistance) : -1;
}

void TextSnapshotObject::setSelectColor(uint32_t hexColor) {
  // The script's top byte is dropped and alpha forced to 255, so 0x12FF8000 becomes 0xFFFF8000.
  if (m_snapshot) m_snapshot->setSelectColor(0xFF000000u | (hexColor & 0x00FFFFFFu));
}

ArrayObject* TextSnapshotObject::getTextRunInfo(int32_t beginIndex, int32_t endIndex) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* runs = top->arrayClass()->newArray();
  // The script gets an empty array, not null. An empty text has no last character to clamp to, so
  // this precedes clampRange.
  if (!m_snapshot || m_snapshot->charCount() == 0) return runs;
  m_snapshot->clampRange(&beginIndex, &endIndex);
  std::vector<player::TextRunInfo> glyphs;
  m_snapshot->getTextRunInfo(beginIndex, endIndex, &glyphs);
  // The names follow the order of g.corners, x and y alternating, so index 5 is corner2y.
  static const char* const kCorners[8] = {"corner0x", "corner0y", "corner1x", "corner1y",
                                          "corner2x", "corner2y", "corner3x", "corner3y"};
  AvmCore* c = core();
  for (const player::TextRunInfo& g : glyphs) {
    Atom object = top->objectClass()->construct(0, nullptr);
    top->setPublicProperty(object, "indexInRun", c->intToAtom(g.indexInRun));
    top->setPublicProperty(object, "selected", booleanAtom(g.selected));
    top->setPublicProperty(object, "font", c->newStringFromUtf8WithLength(g.font)->asAtom());
    top->setPublicProperty(object, "color", c->uintToAtom(g.color));
    top->setPublicProperty(object, "height", c->doubleToAtom(g.height));
    top->setPublicProperty(object, "matrix_a", c->doubleToAtom(g.matrixA));
    top->setPublicProperty(object, "matrix_b", c->doubleToAtom(g.matrixB));
    top->setPublicProperty(object, "matrix_c", c->doubleToAtom(g.matrixC));
    top->setPublicProperty(object, "matrix_d", c->doubleToAtom(g.matrixD));
    top->setPublicProperty(object, "matrix_tx", c->doubleToAtom(g.matrixTx));
    top->setPublicProperty(object, "matrix_ty", c->doubleToAtom(g.matrixTy));
    // With hasCorners in the loop condition, a glyph without a cell lacks the eight properties
    // altogether instead of carrying zeros.
    for (int32_t k = 0; g.hasCorners && k < 8; ++k)
      top->setPublicProperty(object, kCorners[k], c->doubleToAtom(g.corners[k]));
    runs->push(&object, 1);
  }
  return runs;
}

ScriptObject* TextSnapshotClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextSnapshotObject>(ivtable, ivtable, prototype);
}

ScriptObject* newTextSnapshot(PlayerToplevel* toplevel, player::SObject* container) {
  if (!container) return nullptr;
  // The climb ends at the node without a parent; a container that has none is its own root.
  player::SObject* root = container;
  while (root->parent()) root = root->parent();
  AvmCore* c = toplevel->core();
  player::TextSnapshot* snapshot = player::TextSnapshot::create(c->gc(), container, false, root);
  // Leaving before the construction below means no script object is ever made for a container
  // without a snapshot.
  if (!snapshot) return nullptr;
  ClassClosure* cls = toplevel->getClassById(abc::player::cls::TextSnapshot);
  // The cast relies on the class object being a TextSnapshotClass, whose createInstance makes a
  // TextSnapshotObject.
  auto* made = static_cast<TextSnapshotObject*>(PlayerAvmCore::of(c)->constructNative(toplevel, cls));
  made->attach(snapshot);
  return made;
}

}  // namespace velmora
