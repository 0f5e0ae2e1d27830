/*
 * Answers what the display core needs from the script side and from loading and streaming, and
 * works the other way too, turning script objects into the native ones behind them. Names pass
 * between script strings and name atoms, script-made objects get a character definition, and
 * client callbacks run with the client as receiver. A lookup that finds nothing is reported
 * through null, false, 0 or an empty string, so callers have to test the result. The functions
 * keep no state between calls and need no order among themselves; what lasts is written to the
 * movie, the node or the script object passed in.
 */
#include "binding/display/DisplaySeams.h"

#include <algorithm>

#include "library/player/playerAbc/system/MediaClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/loading/LoaderClasses.h"
#include "binding/net/NetStreamClasses.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerParts.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

player::NameAtom DisplayScriptSeams::nameAtom(PlayerAvmCore& core, String* name) {
  return core.parts().classicNames.stringNameAtom(name, core.effectiveMovieVersion() <= 5);
}

String* DisplayScriptSeams::nameString(PlayerAvmCore& core, player::NameAtom name) {
  std::u16string text;
  // Both the reserved no-name value and an atom without text give null, which a caller can tell
  // from an empty name.
  if (name == player::kNoName || !core.parts().classicNames.copyNameText(name, &text)) return nullptr;
  return core.newStringFromUtf16(text);
}

bool DisplayScriptSeams::readClassicFlag(player::SObject* object, const char* name, bool defaultValue) {
  return object->readScriptProperty(name, defaultValue);
}

void DisplayScriptSeams::writeClassicFlag(player::SObject*, const char*, bool) {}

// The tags of a script-made sprite: one empty frame.
constexpr uint8_t kEmptyTimeline[] = {0, 0};

player::CharacterDefinition* DisplayScriptSeams::scriptCharacter(player::ScriptPlayer* movie, uint16_t id,
                                                                 int32_t kind) {
  if (!movie) return nullptr;
  // A known id returns the definition already there, whatever its kind; the kind argument counts
  // only for a new one.
  if (player::CharacterDefinition* found = movie->findCharacter(id)) return found;
  player::CharacterDefinition* made = movie->createCharacter(id);
  if (!made) return nullptr;
  // No tag of the movie defines it: its data is known to be empty, not
  // still arriving.
  made->kind = kind;
  made->dataLength = 0;
  if (kind == player::kSpriteCharacter) {
    // The definition points at the constant array and does not own it, so these bytes must be
    // neither freed nor written. Other kinds keep a length of 0.
    made->data = kEmptyTimeline;
    made->dataLength = sizeof kEmptyTimeline;
    made->kindData.sprite.frameCount = 1;
  }
  return made;
}

int32_t DisplayScriptSeams::loadedContentCode(player::SObject* bitmapNode) {
  // The content a loader made keeps its movie, whose kind says what it holds.
  player::ScriptPlayer* movie = LoaderObject::keptContentMovie(DisplayObject::ofNode(bitmapNode));
  return movie ? movie->contentKind : 0;
}

bool DisplayScriptSeams::focusedTextQuery(player::DisplayList*, TextQuery) { return false; }

bool DisplayScriptSeams::isRichTextEditor(player::SObject*) { return false; }

String* DisplayScriptSeams::textLinkAt(player::DisplayList*, AvmCore*, int32_t, int32_t) { return nullptr; }

String* DisplayScriptSeams::editString(AvmCore* core, String* key) {
  player::ZVGlobals* globals = PlayerAvmCore::of(core)->parts().globals;
  rsc::ResourceManager* resources = globals ? globals->runtimeResourceManager() : nullptr;
  // Callers get an empty string, not null, for a null key, for missing resources and for a key
  // without text.
  if (!key || !resources) return core->emptyString();
  // The UTF-8 copy must stay alive through the lookup, because the view passed on points into it.
  Utf8StringCopy name(key);
  const std::string_view text = resources->getString(std::string_view(name.c_str(), name.length()));
  return text.empty() ? core->emptyString() : core->newStringFromUtf8WithLength(text);
}

void DisplayScriptSeams::setContextMenuOwner(ScriptObject*) {}

void DisplayScriptSeams::readSoundTransform(PlayerToplevel* toplevel, ScriptObject* transform,
                                            double out[5]) {
  // The place in kSoundTransformNames fixes the place in out, and newSoundTransform writes in the
  // same order, so out can be passed back as values. The transform must not be null.
  for (int i = 0; i < 5; ++i)
    out[i] = atomToNumber(toplevel->getPublicProperty(transform->asAtom(), kSoundTransformNames[i]));
}

ScriptObject* DisplayScriptSeams::newSoundTransform(PlayerToplevel* toplevel, const double* values) {
  ClassClosure* cls = toplevel->getClassById(abc::player::cls::SoundTransform);
  ScriptObject* made = cls ? toplevel->constructWithSignature(cls) : nullptr;
  // Without values the object keeps what its constructor set.
  if (!made || !values) return made;
  for (int i = 0; i < 5; ++i)
    toplevel->setPublicProperty(made->asAtom(), kSoundTransformNames[i],
                                toplevel->core()->doubleToAtom(values[i]));
  return made;
}

ImeClientState* DisplayScriptSeams::imeState(player::DisplayList*) { return nullptr; }

bool DisplayScriptSeams::callClientMethod(ScriptObject* client, const char* name,
                                          std::span<const Atom> arguments, Atom* result) {
  MethodClosure* method = methodClosureIfMethod(client, name);
  // False means the client has no such method, and result is left untouched. That keeps a missing
  // callback apart from one that returned undefined.
  if (!method) return false;
  *result = method->callWithReceiver(client->asAtom(), int32_t(arguments.size()), arguments.data());
  return true;
}

bool DisplayScriptSeams::readClientGetter(ScriptObject* client, const char* name, Atom* result) {
  MethodClosure* getter = getterClosureByName(client, name);
  // As with methods, a missing getter leaves result alone. An existing one is run without
  // arguments, so this read can execute script code.
  if (!getter) return false;
  *result = getter->callWithReceiver(client->asAtom(), 0, nullptr);
  return true;
}

// ---- streams ----

net::VideoConsumerThreadList* DisplayScriptSeams::videoConsumersOf(ScriptObject* netStream) {
  // Null or an object of another class fails the cast and gives null, so callers may pass whatever
  // the script attached.
  auto* stream = dynamic_cast<NetStreamObject*>(netStream);
  return stream ? stream->nativeStream() : nullptr;
}

bool DisplayScriptSeams::videoSampleAccess(ScriptObject* netStream) {
  auto* stream = dynamic_cast<NetStreamObject*>(netStream);
  net::NetStream* native = stream ? stream->nativeStream() : nullptr;
  // Access is refused whenever there is no native stream to ask.
  return native && native->fields().videoSampleAccess;
}

void DisplayScriptSeams::attachStageNode(ScriptObject* stage, player::SObject* stageNode) {
  auto* object = dynamic_cast<DisplayObject*>(stage);
  // A node that already has a script object keeps it, so a second call changes nothing.
  if (object && stageNode && !stageNode->getScriptObject()) object->bindCoreObject(stageNode);
}

}  // namespace velmora
