// The Bitmap natives over the node's script bitmap part (see
// BitmapClasses.h).
#include "binding/display/BitmapClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/BitmapDataClasses.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/movie/BitmapTags.h"
#include "render/bitmap/BitmapDataCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

namespace p = abc::player;

// Indexed by the part's pixelSnapping value, so the order has to agree with kModes in
// setPixelSnapping.
constexpr const char* kSnappingNames[] = {"never", "always", "auto"};

// The raster player is asked of the BitmapData class, so cores made here and cores made by
// BitmapData use the same one.
render::RasterPlayer* rasterOf(PlayerToplevel* top) {
  return static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData))->rasterPlayer();
}

// The character's bounds: the pixels' size in twips.
void setPixelBounds(player::CharacterDefinition* character, render::BitmapDataCore* core) {
  // A null core gives empty bounds. At 20 twips a pixel, 100 by 50 pixels become 0 to 2000 across
  // and 0 to 1000 down.
  const int32_t w = core ? core->width() : 0, h = core ? core->height() : 0;
  character->bounds = character->edgeBounds = {0, w * 20, 0, h * 20};
}

}  // namespace

// Settles the starting pixels before ctor runs; ctor then looks at m_bitmapData to tell a Bitmap
// that already has pixels from one that has none.
BitmapObject::BitmapObject(VTable* ivtable, ScriptObject* prototype) : DisplayObject(ivtable, prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (player::SObject* node = coreObject()) {
    // Placed by the timeline: an instance of the class the movie links to
    // the library bitmap, else a BitmapData sharing its pixels.
    player::CharacterDefinition* character = node->character();
    const auto* placed =
        character && character->kind == player::kBitmapObjectCharacter
            ? dynamic_cast<const player::BitmapReferencePart*>(character->kindData.bitmapSource)
            : nullptr;
    // A placed node that does not refer to a library bitmap leaves m_bitmapData null.
    if (!placed || !placed->bitmap) return;
    ScriptObject* data = nullptr;
    if (ClassClosure* linked = top->classForCharacter(placed->bitmap))
      data = top->constructWithSignature(linked);
    else data = bitmapDataSharing(placed->bitmap, false);
    // Written straight to the field and not through setBitmapData, since the placed node goes on
    // showing its library record. An object that is no BitmapData is stored as null.
    gc::writeBarrierRC(&m_bitmapData, dynamic_cast<BitmapDataObject*>(data));
    return;
  }
  player::CharacterDefinition* linked = top->findInMovies(traits(), -1);
  if (!linked) return;
  if (linked->kind != player::kBitmapCharacter) top->throwTypeError(kClassesDerivedBitmapAssociatedError);
  // There is no node on this path, so the setter also makes one through bindNewNode.
  setBitmapData(bitmapDataSharing(linked, true));
}

BitmapDataObject* BitmapObject::bitmapDataSharing(player::CharacterDefinition* bitmap, bool needPixels) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // An instance without its constructor: the compiled one would make a
  // pixel store (through the raster player) only to replace it here.
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  auto* data =
      static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  render::BitmapDataCore* shared =
      render::BitmapDataCore::initForLibraryBitmap(rasterOf(top), player::bitmapCoreOf(bitmap));
  if (needPixels && !shared->hasContent()) {
    // The reference from initForLibraryBitmap belongs to this function, so it is given up before
    // the throw leaves it.
    render::BitmapDataCore::release(shared, nullptr);
    top->throwErrorOfClass(ErrorClass::kError, kSystemOutOfMemory);
  }
  data->wrapCore(shared);
  render::BitmapDataCore::release(shared, nullptr);  // the BitmapData holds it now
  return data;
}

BitmapObject::~BitmapObject() { gc::releaseRCPointer(&m_bitmapData); }

// Null without a node, and for a node whose character holds another kind of bitmap; the callers
// treat both as nothing to change.
player::ScriptBitmapPart* BitmapObject::part() const {
  return coreObject() ? player::scriptBitmapPart(coreObject()->character()) : nullptr;
}

void BitmapObject::ctor(ScriptObject* bitmapData, String* pixelSnapping, AotBool smoothing) {
  // With null and nothing stored yet the call still matters: it makes the node whose part the next
  // two setters need.
  if (bitmapData || !m_bitmapData) setBitmapData(bitmapData);
  setPixelSnapping(pixelSnapping);
  setSmoothing(smoothing);
}

ScriptObject* BitmapObject::bitmapData() { return m_bitmapData; }

void BitmapObject::setBitmapData(ScriptObject* value) {
  auto* data = dynamic_cast<BitmapDataObject*>(value);
  // Stored before the node is looked at, so bitmapData() returns the new value even when a placed
  // node keeps its picture.
  gc::writeBarrierRC(&m_bitmapData, data);
  player::SObject* node = coreObject();
  player::ScriptBitmapPart* bound = part();
  // A node of another bitmap kind (a library bitmap the timeline placed)
  // keeps what it shows.
  if (node && !bound) return;
  render::BitmapDataCore* pixels = data ? data->bitmapCore() : nullptr;
  // No BitmapData, or one without a core, is shown through an empty core, so the part has
  // something to bind.
  if (!pixels)
    pixels = render::BitmapDataCore::constructEmpty(rasterOf(static_cast<PlayerToplevel*>(toplevel())));
  if (!node) {
    bindNewNode(pixels);
    return;
  }
  // The node is invalidated and its render data freed while the old bounds and pixels are still in
  // place; the bounds and the part change afterwards.
  node->invalidate(1);
  node->freeRenderData();
  setPixelBounds(node->character(), pixels);
  // Binding resets smoothing and snapping, which is why ctor applies those two after assigning the
  // bitmap.
  bound->bind(pixels);
}

void BitmapObject::bindNewNode(render::BitmapDataCore* pixels) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
  player::CharacterDefinition* character = player::CharacterDefinition::create();
  // Without a running code context the character belongs to no movie.
  character->init(context ? context->movie : nullptr, player::kScriptBitmapObjectId,
                  player::kBitmapObjectCharacter, 0);
  character->flags = player::CharacterDefinition::kPrivate;
  setPixelBounds(character, pixels);
  auto* bound = new player::ScriptBitmapPart();
  character->kindData.bitmapSource = bound;
  bound->bind(pixels);
  player::SObject* node = playerCore()->createSObject(this, character, nullptr, top);
  // When no node could be made, nothing else refers to the character, so it is destroyed here and
  // the object stays without a node.
  if (!node) {
    player::CharacterDefinition::destroy(character, nullptr);
    return;
  }
  bound->setNode(node);
  bindCoreObject(node);
}

AotBool BitmapObject::smoothing() {
  player::ScriptBitmapPart* bound = part();
  return bound && bound->smoothing;
}

void BitmapObject::setSmoothing(AotBool value) {
  player::ScriptBitmapPart* bound = part();
  // The argument counts as true for any nonzero number, so it is reduced to a bool before the
  // comparison; an unchanged value invalidates nothing.
  if (!bound || bound->smoothing == (value != 0)) return;
  bound->smoothing = value != 0;
  coreObject()->invalidate(1);
}

String* BitmapObject::pixelSnapping() {
  player::ScriptBitmapPart* bound = part();
  if (!bound) return nullptr;
  // Values above 1 read as index 2, so 2 and 7 both give "auto" and the table is not overrun.
  return core()->internLatin1(kSnappingNames[bound->pixelSnapping <= 1 ? bound->pixelSnapping : 2]);
}

void BitmapObject::setPixelSnapping(String* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Comes before the test for a part, so null raises the error even on an object that has no node
  // yet.
  if (!value) top->checkNullArgument(kNullStringAtom, "pixelSnapping");
  player::ScriptBitmapPart* bound = part();
  if (!bound) return;
  if (value->equalsLatin1(kSnappingNames[bound->pixelSnapping <= 1 ? bound->pixelSnapping : 2])) return;
  static constexpr EnumName kModes[] = {{"never", 0}, {"always", 1}, {"auto", 2}};
  // An unknown name throws inside checkEnumString, before the assignment, and the old mode stays.
  bound->pixelSnapping = uint8_t(top->checkEnumString(kModes, "pixelSnapping", value));
  coreObject()->invalidate(1);
}

}  // namespace velmora
