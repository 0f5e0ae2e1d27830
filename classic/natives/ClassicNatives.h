// ClassicNatives: the classic native registry of one player. A numeric
// class id names the one handler that serves every method of a classic
// builtin class; `ASnative` makes a classic function object bound to that
// handler and to a method index. Scripts reach it through the global
// "ASnative" and "ASconstructor" functions, the global objects through
// ClassicGlobalHost::builtinFunction.
//
// Invariants: the table is constant (66 ids, 2150 and 2151 on one
// handler). Every handler receives one ClassicNativeCall and raises
// nothing: wrong argument kinds or counts, receivers of another kind and
// unlisted method indexes leave the call without effect. A handler never
// reads argv past argc.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "base/Check.h"
#include "base/RandomState.h"

#include "classic/calls/ClassicCalls.h"
#include "classic/globals/ClassicGlobalObjects.h"
#include "classic/values/ScriptAtom.h"
#include "classic/xml/XMLNode.h"

class CorePlayer;

namespace render {
class RasterPlayer;
}

namespace player {
class ClassicFileList;
class DrawAccessPolicy;
class ExternalCallbacks;
class SecurityContext;
class ClassicFileObject;
class ClassicFileReferences;
class ScriptThread;
}  // namespace player

namespace classic {

struct ClassicDisplay;
class ClassicIntervals;
class ClassicLocalConnections;
class ClassicMediaConnections;
class ClassicMediaStreams;
class ClassicSharedObjects;
class ClassicLoadHost;
class ClassicSoundHost;
class ClassicWindowHost;
class ClassicNatives;
class ClassicXMLSockets;
class StreamAudioLists;
class SharedArrayOwners;
class TargetPaths;

// The object kinds the natives of this folder give their objects.
enum ClassicObjectKind : uint8_t {
  kPlainObjectKind = 0,
  kButtonObjectKind = 3,
  kNumberObjectKind = 4,
  kBooleanObjectKind = 5,
  kBitmapDataObjectKind = 27,
  kConvolutionFilterObjectKind = 34,
  kFileReferenceObjectKind = 44,  // 38 is the Transform (TransformNatives.h)
  kNetConnectionObjectKind = 15,
  kNetStreamObjectKind = 16,
  kNetGroupObjectKind = 41,  // native data: the native group (net's NetGroup)
  // The last argument of the script connect (method 300), for that call
  // only: native data the ConnectionScriptSide of the script connection.
  kConnectionScriptSideKind = 43,
  // The first argument of a script stream's construction (method 203),
  // for that call only: native data the net::StreamScriptPeer the new
  // stream reports to.
  kStreamScriptPeerKind = 44,
  // The first argument of a script group's construction (method 203), for
  // that call only: native data the velmora::ScriptGroup the new group
  // reports to.
  kGroupScriptPeerKind = 45,
};

// The record every classic native handler receives. result and thisValue
// are owned by the record (set them with ScriptAtom::assign or a set…
// operation); result starts undefined. When isConstructing is set the call
// yields thisValue, so a constructor that sets it to undefined makes the
// construction yield undefined.
struct ClassicNativeCall {
  ClassicNatives* player = nullptr;
  player::ScriptThread* timeline = nullptr;  // may be null
  int32_t argc = 0;
  const ScriptAtom* argv = nullptr;  // exactly argc values, first argument first
  uint8_t isConstructing = 0;
  ScriptAtom result;
  ScriptAtom thisValue;
  int32_t methodIndex = 0;  // the function object's native data word

  // Argument i, or undefined past argc.
  const ScriptAtom& arg(int32_t i) const;
};

using ClassicNativeHandler = void (*)(ClassicNativeCall* call);

struct ClassicNativeEntry {
  uint32_t classId;
  ClassicNativeHandler handler;
  // The function objects' native code that runs the handler.
  ScriptNativeFunction function;
};

inline constexpr int32_t kClassicNativeCount = 66;
extern const std::array<ClassicNativeEntry, kClassicNativeCount> classicNativeTable;

// The parts of the player the small natives reach; the base is a headless
// player: no call kind, a recorded cursor visibility.
class ClassicNativeHost {
 public:
  virtual ~ClassicNativeHost() = default;
  // How the running classic function was called: 0 none (frame or event
  // actions), 1 a plain call, 2 as a constructor.
  virtual int32_t currentCallKind() { return 0; }
  // Shows or hides the mouse cursor; the visibility before the change.
  virtual bool setMouseVisible(bool visible) {
    const bool was = m_mouseVisible;
    m_mouseVisible = visible;
    return was;
  }
  // The player's code-page flag: text of movies of version 6 and later is
  // exchanged in the system code page instead of UTF-8.
  virtual bool useCodePage() { return false; }
  // Registers the constructor for the movie's exported symbol (null: the
  // registration is removed), after the domain's class registry took it
  // when there are global objects; without them false when the player
  // refuses. A headless player has no symbols.
  virtual bool registerSymbolClass(const char* /*symbol*/, ScriptObject* /*constructor*/) { return false; }
  // The TextRenderer native (ids 2150 and 2151, one handler): the text
  // layer runs the call's method (call.methodIndex) on its arguments and
  // sets its result. Without a text layer nothing happens.
  virtual void textRendererCall(ClassicNativeCall& /*call*/) {}
  // The NetGroup native (id 2108): the group operation of the call's
  // first argument (or, constructing, of the method index) on the group
  // of the call's object. Without groups nothing happens.
  virtual void netGroupCall(ClassicNativeCall& /*call*/) {}
  // The TextField (id 104), TextFormat (id 110) and StyleSheet (id 113)
  // natives, their accessors included: the text layer runs the call's
  // method on the player's fields. Without a text layer nothing happens.
  virtual void textFieldCall(ClassicNativeCall& /*call*/) {}
  virtual void textFormatCall(ClassicNativeCall& /*call*/) {}
  virtual void styleSheetCall(ClassicNativeCall& /*call*/) {}
  // The player's file references (ids 2204 and 2205); null: none, and
  // those natives do nothing.
  virtual player::ClassicFileReferences* fileReferences() { return nullptr; }
  // The player's classic intervals (id 250: setInterval, clearInterval and
  // setTimeout); null: none, and those natives do nothing.
  virtual ClassicIntervals* intervals() { return nullptr; }
  // The player's media connections (id 2100: NetConnection); null: none,
  // and those natives do nothing but construct.
  virtual ClassicMediaConnections* mediaConnections() { return nullptr; }
  // The player's parts the NetStream natives (id 2101, StreamNatives.h)
  // give a stream; null: none, and those natives make no stream.
  virtual ClassicMediaStreams* mediaStreams() { return nullptr; }
  // The player's local connections (id 2200: LocalConnection,
  // LocalConnectionNatives.h); null: none, and connect and send answer
  // false.
  virtual ClassicLocalConnections* localConnections() { return nullptr; }
  // The player's shared objects (id 2106: SharedObject); null: none, and
  // those natives do nothing.
  virtual ClassicSharedObjects* sharedObjects() { return nullptr; }
  // The shared objects that hold arrays (ArrayNatives.h); null: none, and
  // in-place array changes report to nobody.
  virtual SharedArrayOwners* sharedArrayOwners() { return nullptr; }
  // The player's XML sockets (id 400, XMLScriptSocket.h); null: none, and
  // those natives do nothing.
  virtual ClassicXMLSockets* xmlSockets() { return nullptr; }
  // The player's sounds as the Sound natives (id 500, SoundNatives.h) see
  // them; null: none, and a Sound is made but does nothing else.
  virtual ClassicSoundHost* sounds() { return nullptr; }
  // The player's request side as the send-and-load (id 301) and URL
  // permission (id 15) natives see it (ClassicLoadHost.h); null: none, and
  // those natives load and ask nothing.
  virtual ClassicLoadHost* loads() { return nullptr; }
  // The player's window, view and keyboard as the host-query, key and
  // redraw-region natives (ids 1999, 2198, 2401, 800 and 1021,
  // ClassicWindowHost.h) see them; null: none, and those natives do
  // nothing.
  virtual ClassicWindowHost* windowHost() { return nullptr; }
  // The player's external callbacks (id 14); null: none, and registration
  // and host calls answer as refused.
  virtual player::ExternalCallbacks* externalCallbacks() { return nullptr; }
  // The classic checker's answer for outbound scripting: the player's
  // sandbox decision for the context (ExternalInterfaceNatives.cpp).
  virtual bool outboundScriptingAllowed(CorePlayer* player, player::SecurityContext* context);
  // The parts of the player whose display lists the movie-clip and button
  // natives (ids 900 and 105) and the display lookups (DisplayLookups.h)
  // work on (ClassicDisplay.h), and the target paths that find its clips by
  // text; null: none, and those natives do nothing.
  virtual const ClassicDisplay* display() { return nullptr; }
  virtual TargetPaths* targetPaths() { return nullptr; }
  // The raster player that makes the pixels of the bitmap-data natives
  // (id 1100, BitmapDataNatives.cpp): the display player's list's by
  // default; null: none, and no bitmap is made.
  virtual render::RasterPlayer* rasterPlayer();
  // The security side of drawing a display object into a bitmap (id
  // 1100's draw); null: none, and every display object is refused (-5).
  virtual player::DrawAccessPolicy* drawAccessPolicy() { return nullptr; }
  // The classes this player defines on each new global object beside the
  // classic globals (ClassicGlobalHost::defineHostGlobals); the base none.
  virtual void defineHostGlobals(ClassicNatives& /*natives*/, ScriptObject* /*global*/) {}

 private:
  bool m_mouseVisible = true;
};

// It is also the XML tree's host: node objects of the global "XMLNode"
// class, the running code's version and conversions.
class ClassicNatives final : public ClassicGlobalHost, public XMLHost {
 public:
  // Registers itself with the calls, so their native functions find it.
  ClassicNatives(ClassicCalls& calls, const ClassicCallSeams& seams, ClassicNativeHost& host);
  ~ClassicNatives() override;
  ClassicNatives(const ClassicNatives&) = delete;
  ClassicNatives& operator=(const ClassicNatives&) = delete;

  // The global objects whose classes the new functions get; null: none.
  void attachGlobals(ClassicGlobalObjects* globals) { m_globals = globals; }
  // Makes the global objects these natives host, over their calls, and
  // attaches them (made once); dropGlobals detaches and deletes them.
  ClassicGlobalObjects& makeGlobals();
  void dropGlobals();
  // The running code's global object if it was made; null: none (or no
  // global objects).
  ScriptObject* existingGlobalObject() { return m_globals ? m_globals->getGlobalObject(false) : nullptr; }
  // The classic streams' timeline audio lists (StreamTimelineAudio.h).
  StreamAudioLists& streamAudioLists() { return *m_streamAudioLists; }

  ClassicCalls& calls() { return m_calls; }
  ClassicPlayerServices& services() { return m_calls.services(); }
  const ClassicCallSeams& seams() const { return m_seams; }
  ClassicNativeHost& host() { return m_host; }
  ClassicGlobalObjects* globals() { return m_globals; }
  // The generator of Math.random, seeded on first use from the millisecond
  // timer. Only the player's thread steps it, so it takes no lock.
  base::RandomState& randomState() {
    PLUMO_DCHECK(std::this_thread::get_id() == m_thread);
    return m_random;
  }
  // The object gets the class of the global constructor of that name.
  void setInstanceOfGlobalClass(ScriptObject* object, const char* className, bool hidden);

  // --- ClassicGlobalHost ---
  ScriptObject* builtinFunction(int32_t classId, int32_t index, bool constructor) override;
  void defineGlobalNatives(ScriptObject* global) override;
  // System.privateBytes (PrivateBytes.h).
  ScriptNativeFunction privateBytesGetter() override;
  // The native host's classes.
  void defineHostGlobals(ScriptObject* global) override { m_host.defineHostGlobals(*this, global); }

  // --- XMLHost (XMLNatives.cpp) ---
  ClassicPlayerServices& xmlServices() override;
  int32_t xmlVersion() override;
  bool xmlUseCodePage() override;
  StringRep16* xmlToString(const ScriptAtom& value) override;
  bool xmlToBoolean(const ScriptAtom& value) override;
  ScriptObject* newNodeObject(XMLNode* node) override;
  ScriptObject* newPlainObject() override;
  ScriptObject* newArray() override;
  // A document object's accessors: the document list and the node list.
  void installDocAccessors(ScriptObject* object);

 private:
  ClassicCalls& m_calls;
  ClassicCallSeams m_seams;
  ClassicNativeHost& m_host;
  ClassicGlobalObjects* m_globals = nullptr;
  std::unique_ptr<ClassicGlobalObjects> m_ownGlobals;  // the ones makeGlobals made
  base::RandomState m_random;
  std::unique_ptr<StreamAudioLists> m_streamAudioLists;
  std::thread::id m_thread = std::this_thread::get_id();
};

// The table entry of a class id; null when the table has none.
const ClassicNativeEntry* findClassicNative(uint32_t classId);

// *result (owned, undefined on entry) becomes a new classic function object
// bound to the class id's handler and the method index, with a prototype
// object when asked; untouched when no entry has that id.
void ASnative(ClassicNatives& natives, uint32_t classId, int32_t methodIndex, bool withPrototype,
              ScriptAtom* result);

// The handler of the globals "ASnative" (native data 0) and
// "ASconstructor" (native data 1): exactly two arguments, class id and
// method index, each converted with saturating unsigned truncation.
void asnativeGlobal(ClassicNativeCall* call);

// The handlers of this folder.
void propertyFlagsNative(ClassicNativeCall* call);   // id 1
void isConstructorCall(ClassicNativeCall* call);     // id 2
void installNativesNative(ClassicNativeCall* call);  // id 4
// What id 4 does for its arguments: each comma-separated name of the list
// (a version prefix taken off as its mark) becomes a native function of
// the class id from index first up, or with accessors an accessor
// property of the getter and setter pair from first up.
void installNativesFromList(ClassicNatives& natives, ScriptObject* object, uint32_t classId,
                            const char* names, uint32_t first, bool accessors);
void mouseVisibilityNative(ClassicNativeCall* call);           // id 5
void stringCaseNative(ClassicNativeCall* call);                // id 102
void booleanNatives(ClassicNativeCall* call);                  // id 107
void conversionNatives(ClassicNativeCall* call);               // id 3
void numberNatives(ClassicNativeCall* call);                   // id 106
void mathNatives(ClassicNativeCall* call);                     // id 200
void textConversionNatives(ClassicNativeCall* call);           // id 100
void classicObjectNatives(ClassicNativeCall* call);            // id 101
void convolutionFilterNatives(ClassicNativeCall* call);        // id 1109
void classicXMLNative(ClassicNativeCall* call);                // id 253
void classicArrayNative(ClassicNativeCall* call);              // id 252 (ArrayNatives.cpp)
void classicStringNative(ClassicNativeCall* call);             // id 251 (StringNatives.cpp)
void classicExternalInterfaceNative(ClassicNativeCall* call);  // id 14 (ExternalInterfaceNatives.cpp)
void classicXmlTokenizeNative(ClassicNativeCall* call);        // id 300
void xmlSocketNatives(ClassicNativeCall* call);                // id 400 (XMLScriptSocket.cpp)
// The XML property accessors: the method number is 2i (getter) or 2i + 1
// (setter) of the property's place in its list.
void classicXMLNodePropertyNative(ClassicNativeCall* call);
void classicXMLDocPropertyNative(ClassicNativeCall* call);
// Their accessor functions' native code: the number is the function's
// native data.
void xmlNodePropertyAccessor(ScriptObject* function, void* record);
void xmlDocPropertyAccessor(ScriptObject* function, void* record);
// The classic FileReference (id 2204) and FileReferenceList (id 2205)
// natives, through ClassicNativeHost::fileReferences; the accessors of a
// file reference come back to 2204 with their method number as the
// function's native data.
void fileReferenceNatives(ClassicNativeCall* call);
void fileReferenceListNatives(ClassicNativeCall* call);
void fileReferencePropertyAccessor(ScriptObject* function, void* record);
// The classic object as its file reference record sees it (the handlers
// it calls go through the calls); null for no object.
std::unique_ptr<player::ClassicFileObject> newClassicFileObject(ClassicCalls& calls, ScriptObject* object);
// The FileReferenceList object as its multiple browse sees it: its handlers,
// and new entries of its "fileList" made by the classic constructor under
// "plumo.net.FileReference" with the accessors and a record of the
// natives' file references; null for no object.
std::unique_ptr<player::ClassicFileList> newClassicFileList(ClassicNatives& natives, ScriptObject* list);
// The handler of the ids that other parts of the player serve: nothing.
void unservedNative(ClassicNativeCall* call);
// The TextRenderer native of ids 2150 and 2151, through ClassicNativeHost::textRendererCall.
void textRendererNatives(ClassicNativeCall* call);
// The NetGroup native of id 2108, through ClassicNativeHost::netGroupCall.
void netGroupNatives(ClassicNativeCall* call);
// The TextField (104), TextFormat (110) and StyleSheet (113) natives,
// through ClassicNativeHost's textFieldCall, textFormatCall and
// styleSheetCall; the property accessors of TextField and TextFormat
// objects come back to 104 and 110 with their method number as the
// function's native data.
void textFieldNatives(ClassicNativeCall* call);
void textFormatNatives(ClassicNativeCall* call);
void styleSheetNatives(ClassicNativeCall* call);
void textFieldPropertyAccessor(ScriptObject* function, void* record);
void textFormatPropertyAccessor(ScriptObject* function, void* record);
// The interval natives of id 250, through ClassicNativeHost::intervals.
void intervalNatives(ClassicNativeCall* call);
// The NetConnection natives of id 2100 (ConnectionNatives.h), through
// ClassicNativeHost::mediaConnections.
void netConnectionNative(ClassicNativeCall* call);
// The SharedObject natives of id 2106 (SharedObjectNatives.h), through
// ClassicNativeHost::sharedObjects.
void sharedObjectNative(ClassicNativeCall* call);
// The NetStream natives of id 2101 (StreamNatives.h), through
// ClassicNativeHost::mediaStreams, and the accessors they install.
void netStreamNative(ClassicNativeCall* call);
void netStreamPropertyAccessor(ScriptObject* function, void* record);
// The LocalConnection natives of id 2200 (LocalConnectionNatives.h),
// through ClassicNativeHost::localConnections.
void localConnectionNatives(ClassicNativeCall* call);
// The movie-clip natives of id 900 (MovieClipNatives.cpp), through
// ClassicNativeHost::display.
void movieClipNatives(ClassicNativeCall* call);
// The button natives of id 105 (ButtonNatives.cpp); the "tabIndex"
// accessors of a button object come back to them with their index as the
// function's native data.
void buttonNatives(ClassicNativeCall* call);
void buttonPropertyAccessor(ScriptObject* function, void* record);

// Calls the target's handler of that name with the arguments (or one
// argument), its result into out (owned); false when the target has no
// function of that name.
bool callObjectHandler(ClassicNatives& natives, ScriptObject* target, const char* name,
                       std::span<const ScriptAtom> arguments, ScriptAtom& out);
bool callObjectHandler(ClassicNatives& natives, ScriptObject* target, const char* name,
                       const ScriptAtom& argument, ScriptAtom& out);

// The receiver rule of the filter natives: the object of a classic-object
// receiver, null otherwise; for indexes other than the constructor's (0)
// also null unless the object is of that kind.
ScriptObject* nativeReceiver(ClassicNativeCall* call, uint8_t kind);

// The shared release callbacks.
void freeNativeData(ScriptObject* object, void* data);
// The native data is a render::SurfaceFilter made with new.
void deleteNativeObject(ScriptObject* object, void* data);
void ignoreNativeRelease(ScriptObject* object, void* data);
// The native data is a render::BitmapDataCore: one reference less.
void releaseBitmapCore(ScriptObject* object, void* data);
// The value visitor of a table walk that releases the table's stored
// values: each value is a block of systemNew.
void freeStoredValue(uintptr_t value, void* walk);

}  // namespace classic
