// DisplayScriptSeams: what the display classes' natives ask of parts of the
// player that are reached only through the classic layer or the movie
// reader: the text of instance names and the interning of new ones, the
// classic flags kept as variables of a timeline's classic script object,
// the character records of the running movie, the loaded-content code of a
// bitmap root, the IME state of a display list's view, and the binding of
// the core's Stage object to the list's root node. The base
// answers with the player's own behaviour where the player offers it and
// inertly where it does not yet; tests replace single operations.
//
// Invariant: main thread only, inside a core entry; no operation runs
// script.
#pragma once

#include <cstdint>
#include <span>

#include "player/util/NameAtom.h"
#include "vm/core/values/Atom.h"

namespace player {
struct CharacterDefinition;
class DisplayList;
class SObject;
class ScriptPlayer;
}  // namespace player

namespace net {
class VideoConsumerThreadList;
}  // namespace net

namespace velmora {

class AvmCore;
class ImeClientState;
class PlayerAvmCore;
class PlayerToplevel;
class ScriptObject;
class String;

class DisplayScriptSeams {
 public:
  virtual ~DisplayScriptSeams() = default;

  // ---- instance names (the classic values of the core's name slots) ----
  // The core's name value of a script string under the root movie's case
  // rule.
  virtual player::NameAtom nameAtom(PlayerAvmCore& core, String* name);
  // The text of a name value as a new string, or null when it holds no
  // string.
  virtual String* nameString(PlayerAvmCore& core, player::NameAtom name);

  // ---- classic flags ("tabEnabled", "tabChildren", "enabled" ...) ----
  // The variable of the object's timeline's classic script object as a
  // Boolean; the default without a character, a timeline or a script
  // object, or when it is absent or undefined.
  virtual bool readClassicFlag(player::SObject* object, const char* name, bool defaultValue);
  // Stores the Boolean under the name, making the timeline's classic script
  // object (with its movie's security context) when it has none. The base
  // has no classic store to write to and does nothing.
  virtual void writeClassicFlag(player::SObject* object, const char* name, bool value);

  // ---- movies ----
  // The movie's character of the id, made with the kind on first use; null
  // without a movie or when it cannot be made.
  virtual player::CharacterDefinition* scriptCharacter(player::ScriptPlayer* movie, uint16_t id,
                                                       int32_t kind);
  // The loaded-content code of the movie that owns a bitmap-object node
  // (2, 16 and 32 make it a root); 0 when unknown. The base answers the
  // content kind of the load whose content the node shows.
  virtual int32_t loadedContentCode(player::SObject* bitmapNode);

  // ---- streams ----
  // The video consumer list of a script NetStream's native stream; null
  // for any other object and when it has none.
  virtual net::VideoConsumerThreadList* videoConsumersOf(ScriptObject* netStream);
  // Whether the stream's server granted reading its video's pixels (the
  // "|RtmpSampleAccess" message); false without a native stream.
  virtual bool videoSampleAccess(ScriptObject* netStream);

  // ---- the default context menu's text queries ----
  enum class TextQuery : uint8_t { kCanCut, kCanCopy, kCanPaste, kCanClear };
  // The query of the text field that has the keyboard focus in the list;
  // false when the focus holder is no text field. The base knows none.
  virtual bool focusedTextQuery(player::DisplayList* list, TextQuery query);
  // Whether the node holds a text field that reports itself a rich-text
  // editor.
  virtual bool isRichTextEditor(player::SObject* node);
  // The link target under the stage position (whole pixels) in the text
  // field with the keyboard focus, or null.
  virtual String* textLinkAt(player::DisplayList* list, AvmCore* core, int32_t x, int32_t y);
  // The runtime's user-interface text of the key (the globals' resource
  // strings); the empty String for a key the strings lack or when there
  // are none.
  virtual String* editString(AvmCore* core, String* key);
  // Records the object as the owner of the context menu being shown.
  virtual void setContextMenuOwner(ScriptObject* owner);

  // ---- sound transforms ----
  // The five values of a SoundTransform in the order the sound state keeps
  // them: volume, leftToLeft, rightToLeft, leftToRight, rightToRight.
  // The base reads them as the object's public properties.
  virtual void readSoundTransform(PlayerToplevel* toplevel, ScriptObject* transform, double out[5]);
  // A new SoundTransform with the five values (none: its defaults). The
  // base constructs the class by id and writes the values by name.
  virtual ScriptObject* newSoundTransform(PlayerToplevel* toplevel, const double* values);

  // ---- the view's text input ----
  // The IME state of the list's view; null without one.
  virtual ImeClientState* imeState(player::DisplayList* list);
  // Calls the client's public method of the name with the arguments into
  // *result; false (nothing called) when the name is no method. The
  // client's errors pass through.
  virtual bool callClientMethod(ScriptObject* client, const char* name, std::span<const Atom> arguments,
                                Atom* result);
  // Reads the client's public getter of the name into *result; false when
  // it has none.
  virtual bool readClientGetter(ScriptObject* client, const char* name, Atom* result);

  // ---- the stage ----
  // Binds the core's new Stage object to the display list's root node,
  // unless the node already has a script object (nothing for an object
  // that is no display object, or without a node).
  void attachStageNode(ScriptObject* stage, player::SObject* stageNode);
};

// The names of the five SoundTransform values in the sound state's order.
inline constexpr const char* kSoundTransformNames[5] = {"volume", "leftToLeft", "rightToLeft", "leftToRight",
                                                        "rightToRight"};

}  // namespace velmora
