// The player block's script initializers on the VM's test runtime: a lookup
// runs the defining script and, through each class's base chain, the
// scripts of its ancestors first; each class gets the scope chain of its
// ancestors (an interface the global object alone); a second lookup runs
// nothing; scripts 5 and 10 do their extra statements; a null ancestor is
// TypeError 1009 at that class, with the classes before it kept.
#include "library/player/tests/PlayerBlockFixture.h"

#include "vm/abc/aot/helpers/AotMechanical.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// The scope chain a class's methods see, outermost first.
const ScopeChain* scopeOf(ClassClosure* c) { return c->vtable->init->scope(); }

using PlayerScriptsTest = PlayerBlockTest;

// The test looks up Video alone and then asks which other scripts that single lookup has run. The
// scope chain of Video's methods must hold the global object, Object and the two ancestors in
// base-first order, but not Video itself.
TEST_F(PlayerScriptsTest, VideoRunsTheScriptsOfItsAncestorsFirstAndHasAFourEntryChain) {
  // EventDispatcher has to be unrun at the start; if it had already run, the true rows below would
  // prove nothing about the lookup of Video.
  EXPECT_FALSE(hasRun("plumo.events", "EventDispatcher"));
  ClassClosure* video = classNamed("plumo.media", "Video");
  ASSERT_NE(video, nullptr) << console.out;
  // The false rows matter as much as the true ones, because they show that the lookup stops at
  // what Video needs. Sprite lives in the same package as DisplayObject and still must not have
  // run.
  const struct {
    const char *package, *name;
    bool ran;
  } rows[] = {
      {"plumo.events", "EventDispatcher", true},
      {"plumo.display", "DisplayObject", true},
      {"plumo.media", "Video", true},
      // Interfaces are no ancestors, but class creation runs their scripts.
      {"plumo.events", "IEventDispatcher", true},
      {"plumo.display", "IBitmapDrawable", true},
      {"plumo.events", "Event", false},
      {"plumo.display", "Sprite", false},
      {"plumo.utils", "Timer", false},
      {"plumo.errors", "IOError", false},
  };
  for (const auto& r : rows) EXPECT_EQ(hasRun(r.package, r.name), r.ran) << r.name;

  const ScopeChain* scope = scopeOf(video);
  // The size is asserted and not just expected, because the reads below go up to index 3 and would
  // leave a shorter chain.
  ASSERT_EQ(scope->size(), 4u);
  EXPECT_EQ(scope->scopeAt(0), scriptOf("plumo.media", "Video")->global()->asAtom());
  EXPECT_EQ(scope->scopeAt(1), top->objectClass()->asAtom());
  EXPECT_EQ(scope->scopeAt(2), definition("plumo.events", "EventDispatcher"));
  EXPECT_EQ(scope->scopeAt(3), definition("plumo.display", "DisplayObject"));
  // The pool holds class-side traits by class number, and their itraits describe the instances, so
  // this ties the made class to its own declaration.
  EXPECT_EQ(video->instanceVTable()->traits, pool->classes[p::cls::Video]->itraits);
}

TEST_F(PlayerScriptsTest, DeepChainsAndTwoClassScriptsFollowTheirTables) {
  // The count leaves out the class itself. ClipboardFormats has 2, so nothing stands between it
  // and Object; MovieClip has 7, so five ancestors lie between it and Object.
  const struct {
    const char *package, *name;
    uint32_t chain;  // global object, Object, then the ancestors
  } rows[] = {
      {"plumo.html", "HTMLLoader", 7},
      {"plumo.data", "SQLViewSchema", 4},
      {"plumo.desktop", "SystemTrayIcon", 5},
      {"plumo.filesystem", "File", 4},
      {"plumo.display", "MovieClip", 7},
      {"plumo.events", "IOErrorEvent", 5},
      {"plumo.system", "JPEGLoaderContext", 3},
      {"plumo.desktop", "ClipboardFormats", 2},
      {"plumo.events", "UncaughtErrorEvent", 5},
      {"plumo.events", "TransformGestureEvent", 4},
      {"plumo.ui", "ContextMenu", 4},
      {"plumo.filters", "GlowFilter", 3},
      {"plumo.display", "Loader", 6},
      {"plumo.net", "URLStream", 3},
  };
  for (const auto& r : rows) {
    // The rows share one VM, so a later row may find some of its ancestors already made. Its chain
    // length must come out the same, since it follows from the declared bases and not from which
    // lookup made them.
    ClassClosure* c = classNamed(r.package, r.name);
    ASSERT_NE(c, nullptr) << r.name << "\n" << console.out;
    EXPECT_EQ(scopeOf(c)->size(), r.chain) << r.name;
  }
  // Clipboard shares its script with ClipboardFormats and ClipboardTransferMode.
  EXPECT_TRUE(hasRun("plumo.desktop", "Clipboard"));
  // ByteArray (304) fills slot 1 and CompressionAlgorithm (303) slot 2.
  ScriptObject* global = nullptr;
  ASSERT_EQ(lookUp("plumo.utils", "CompressionAlgorithm", &global), "");
  // The p::slot numbers count from 1 while getSlotAtom counts from 0, hence the - 1 here and in
  // the other tests that use these constants: slot 1 is read at index 0, slot 2 at index 1.
  EXPECT_EQ(global->getSlotAtom(p::slot::script288_ByteArray - 1), definition("plumo.utils", "ByteArray"));
  EXPECT_EQ(global->getSlotAtom(p::slot::script288_CompressionAlgorithm - 1),
            definition("plumo.utils", "CompressionAlgorithm"));
  // The two checks above take their positions from the constants, so the number itself is pinned
  // here.
  EXPECT_EQ(p::slot::script288_ByteArray, 1u);
}

TEST_F(PlayerScriptsTest, ASecondLookupRunsNothing) {
  ScriptObject* first = nullptr;
  ASSERT_EQ(lookUp("plumo.desktop", "DockIcon", &first), "");
  // Both atoms are taken before the second lookup. An object's atom carries its pointer, so equal
  // atoms afterwards mean the very same class objects and not new ones that merely look alike.
  const Atom dockIcon = definition("plumo.desktop", "DockIcon");
  const Atom icon = definition("plumo.desktop", "Icon");
  ScriptObject* again = nullptr;
  ASSERT_EQ(lookUp("plumo.desktop", "DockIcon", &again), "");
  EXPECT_EQ(again, first);
  EXPECT_EQ(definition("plumo.desktop", "DockIcon"), dockIcon) << "the class is not made twice";
  EXPECT_EQ(definition("plumo.desktop", "Icon"), icon);
  // NativeWindowIcon needs only its own script now.
  EXPECT_FALSE(hasRun("plumo.desktop", "NativeWindowIcon"));
  EXPECT_NE(classNamed("plumo.desktop", "NativeWindowIcon"), nullptr);
  // Entry 4 is the fifth of the chain, where the direct base stands. Comparing it with the
  // definition shows that the chain holds the shared class object and not a second copy.
  EXPECT_EQ(definition("plumo.desktop", "InteractiveIcon"),
            scopeOf(classNamed("plumo.desktop", "NativeWindowIcon"))->scopeAt(4));
}

TEST_F(PlayerScriptsTest, AnInterfaceHasTheGlobalObjectAloneAndNoBase) {
  // Only the first element spells out std::pair; the list takes its element type from it, so the
  // bare braces that follow become pairs of the same type.
  for (const auto& [package, local] : {std::pair{"plumo.utils", "IDataInput"},
                                       {"plumo.desktop", "IFilePromise"},
                                       {"plumo.accessibility", "ISearchableText"}}) {
    ClassClosure* c = classNamed(package, local);
    ASSERT_NE(c, nullptr) << local << "\n" << console.out;
    EXPECT_TRUE(c->instanceVTable()->traits->isInterface()) << local;
    // With no base there is not even an entry for Object, so index 0 is the whole chain.
    ASSERT_EQ(scopeOf(c)->size(), 1u) << local;
    EXPECT_EQ(scopeOf(c)->scopeAt(0), scriptOf(package, local)->global()->asAtom()) << local;
  }
  // Looking up an interface makes nothing else.
  EXPECT_FALSE(hasRun("plumo.utils", "IDataOutput"));
  EXPECT_FALSE(hasRun("plumo.utils", "ByteArray"));
}

TEST_F(PlayerScriptsTest, SetIntervalRunsItsScriptAndTheScriptOfTimer) {
  ScriptObject* global = nullptr;
  // setInterval is a function, so the lookup hands back the global object that holds it. The same
  // script also makes SetIntervalTimer, whose base Timer must have its own script run first.
  ASSERT_EQ(lookUp("plumo.utils", "setInterval", &global), "") << console.out;
  EXPECT_TRUE(hasRun("plumo.utils", "Timer"));
  EXPECT_TRUE(hasRun("plumo.events", "EventDispatcher"));
  const Atom timer = global->getSlotAtom(p::slot::script377_SetIntervalTimer - 1);
  // The atom must be an object and not null before its pointer is cast to ClassClosure and
  // followed to the scope chain.
  ASSERT_TRUE(atomIsObject(timer) && !atomIsNull(timer));
  const ScopeChain* scope = scopeOf(static_cast<ClassClosure*>(atomPtr(timer)));
  ASSERT_EQ(scope->size(), 4u);
  EXPECT_EQ(scope->scopeAt(3), definition("plumo.utils", "Timer"));
  // Its functions are bound from the traits: a lookup of the others finds
  // the same global object.
  ScriptObject* other = nullptr;
  ASSERT_EQ(lookUp("plumo.utils", "clearTimeout", &other), "");
  EXPECT_EQ(other, global);
}

TEST_F(PlayerScriptsTest, TheFunctionScriptsOnlyCheckTheirReceiver) {
  const struct {
    const char *package, *name;
  } rows[] = {{"plumo.utils", "getTimer"},    {"", "trace"},
              {"plumo.net", "navigateToURL"}, {"plumo.debugger", "enterDebugger"},
              {"vantric.utils", "OWExecute"}, {"plumo.profiler", "showRedrawRegions"}};
  for (const auto& r : rows) EXPECT_EQ(lookUp(r.package, r.name), "") << r.name << "\n" << console.out;
  ScriptMethodEnv* env = scriptOf("plumo.utils", "getTimer");
  // One script environment serves all three calls, since they are made only to see how each
  // initializer treats a null receiver. With a start position of 0, rfind can match only at the
  // very beginning, so a result of 0 means that the text starts with this error; the rest of the
  // message is left open.
  EXPECT_EQ(thrown([&] { p::Methods::script0_init(env, nullptr); }).rfind("TypeError: Error #1009", 0), 0u);
  EXPECT_EQ(thrown([&] { p::Methods::script5_init(env, nullptr); }).rfind("TypeError: Error #1009", 0), 0u);
  EXPECT_EQ(thrown([&] { p::Methods::script10_init(env, nullptr); }).rfind("TypeError: Error #1009", 0), 0u);
}

TEST_F(PlayerScriptsTest, TheProxyNamespaceIsStoredBeforeProxyIsCreated) {
  ScriptMethodEnv* env = scriptOf("plumo.utils", "Proxy");
  ASSERT_NE(env, nullptr);
  ScriptObject* global = nullptr;
  ASSERT_EQ(thrown([&] { global = env->initGlobal(); }), "");
  // The initializer stores the namespace itself, not only the declared value.
  global->coerceAndSetSlotAtom(p::slot::script10_plumo_proxy - 1, kNullObjectAtom);
  // The slot was set to null just before, so a namespace found in it afterwards can only have come
  // from this call.
  ASSERT_EQ(thrown([&] { p::Methods::script10_init(env, global); }), "") << console.out;
  const Atom ns = global->getSlotAtom(p::slot::script10_plumo_proxy - 1);
  // The kind is asserted before the cast below, because only a namespace atom may be read as a
  // Namespace pointer.
  ASSERT_EQ(atomKind(ns), kNamespaceType);
  auto* proxy = static_cast<Namespace*>(atomPtr(ns));
  EXPECT_EQ(text(proxy->uri()), "urn:plumo:proxy");
  EXPECT_EQ(proxy->kind(), kPublicNamespace) << "neither private nor internal";
  EXPECT_NE(global->getSlotAtom(p::slot::script10_Proxy - 1), kNullObjectAtom);
  EXPECT_EQ(definition("plumo.utils", "plumo_proxy"), ns);
}

// Script 137 run by hand without Sample: StackFrame is made and kept,
// NewObjectSample finds its base null (1009), DeleteObjectSample is not made.
TEST_F(PlayerScriptsTest, ANullAncestorIsTypeError1009AndEarlierClassesStay) {
  ScriptMethodEnv* env = scriptOf("plumo.sampler", "Sample");
  ASSERT_NE(env, nullptr);
  ScriptObject* global = nullptr;
  ASSERT_EQ(thrown([&] { global = env->initGlobal(); }), "");
  const AotScriptClassInit rows[] = {{p::cls::StackFrame, p::slot::script137_StackFrame},
                                     {p::cls::NewObjectSample, p::slot::script137_NewObjectSample},
                                     {p::cls::DeleteObjectSample, p::slot::script137_DeleteObjectSample}};
  // The rows are worked in order and the last argument is their number, so it has to change with
  // the table. Row 0 fills its slot, row 1 throws, and row 2 is never reached, which is what the
  // three slot checks below tell apart.
  const std::string error = thrown([&] { aotMechanicalInitScript(env, global, rows, 3); });
  EXPECT_EQ(error.rfind("TypeError: Error #1009", 0), 0u) << error;
  EXPECT_NE(global->getSlotAtom(p::slot::script137_StackFrame - 1), kNullObjectAtom);
  EXPECT_EQ(global->getSlotAtom(p::slot::script137_NewObjectSample - 1), kNullObjectAtom);
  EXPECT_EQ(global->getSlotAtom(p::slot::script137_DeleteObjectSample - 1), kNullObjectAtom);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// The activation objects of the methods that keep one start with their
// declared values: untyped slots undefined, Object slots null, serializable
// true and the constant DELAY 2000; every other slot is zero. (The element
// function of NativeApplication exists only once its method makes it; the
// block reader checks its declared slots.)
TEST_F(PlayerBlockTest, ActivationsStartWithTheirDeclaredValues) {
  namespace p = abc::player;
  enum Start { kUndefined, kNull, kTrue, kFalse, kZero, kDelay };
  const struct {
    const char *package, *definition;
    uint32_t method, slot;
    Start start;
  } rows[] = {
      {"plumo.desktop", "Clipboard", p::method::Clipboard_setDataHandler,
       p::slot::Clipboard_setDataHandler_format, kNull},
      {"plumo.desktop", "Clipboard", p::method::Clipboard_setDataHandler,
       p::slot::Clipboard_setDataHandler_serializable, kTrue},
      {"plumo.desktop", "Clipboard", p::method::Clipboard_setDataHandler,
       p::slot::Clipboard_setDataHandler_toNative, kUndefined},
      {"plumo.external", "ExternalInterface", p::method::ExternalInterface_static__callIn,
       p::slot::ExternalInterface_static__callIn_result, kUndefined},
      {"plumo.external", "ExternalInterface", p::method::ExternalInterface_static__callIn,
       p::slot::ExternalInterface_static__callIn_oldIgnoreWhitespace, kFalse},
      {"plumo.net", "GroupSpecifier", p::method::GroupSpecifier_static_encodeIPMulticastAddress,
       p::slot::GroupSpecifier_static_encodeIPMulticastAddress_port, kUndefined},
      {"plumo.net", "GroupSpecifier", p::method::GroupSpecifier_static_encodeIPMulticastAddress,
       p::slot::GroupSpecifier_static_encodeIPMulticastAddress_val, kNull},
      {"plumo.system", "Security", p::method::Security_static_createSandboxBridgeProxyFunction,
       p::slot::Security_static_createSandboxBridgeProxyFunction_targetObj, kNull},
      {"plumo.system", "Security", p::method::Security_static_createSandboxBridgeProxyFunction,
       p::slot::Security_static_createSandboxBridgeProxyFunction_destToplevel, kNull},
      {"plumo.net", "URLRequest", p::method::URLRequest_filterRequestHeaders,
       p::slot::URLRequest_filterRequestHeaders_item, kUndefined},
      {"plumo.net", "URLRequest", p::method::URLRequest_filterRequestHeaders,
       p::slot::URLRequest_filterRequestHeaders_index, kZero},
      {"plumo.sampler", "setSamplerCallback", p::method::setSamplerCallback,
       p::slot::setSamplerCallback_wrapper, kUndefined},
      {"plumo.sampler", "setSamplerCallback", p::method::setSamplerCallback, p::slot::setSamplerCallback_f,
       kNull},
      {"plumo.net", "FileReference", p::method::FileReference_save, p::slot::FileReference_save_data,
       kUndefined},
      {"plumo.net", "FileReference", p::method::FileReference_save, p::slot::FileReference_save_d, kNull},
      {"plumo.desktop", "NativeApplication", p::method::NativeApplication_onNetworkChange,
       p::slot::NativeApplication_onNetworkChange_DELAY, kDelay},
  };
  for (const auto& r : rows) {
    // The lookup runs the script that owns the method, so that the method's environment can then
    // be fetched by its number.
    ASSERT_EQ(lookUp(r.package, r.definition), "") << r.definition << "\n" << console.out;
    MethodEnv* env = main->abcEnv()->methodAt(r.method);
    ASSERT_NE(env, nullptr) << "method " << r.method;
    ScriptObject* activation = nullptr;
    // Only the activation object is made; the method's body is not called, so the slots show
    // nothing but their starting values. Rows that share a method, such as the three of
    // Clipboard_setDataHandler, each get a fresh object.
    ASSERT_EQ(thrown([&] { activation = env->newActivationObject(); }), "") << "method " << r.method;
    ASSERT_NE(activation, nullptr) << "method " << r.method;
    const Atom v = activation->getSlotAtom(r.slot - 1);
    const std::string what = "method " + std::to_string(r.method) + " slot " + std::to_string(r.slot);
    // Undefined, true and false are compared with their one constant. Null goes through a
    // predicate and the two numeric cases through atomToNumber, so the check does not depend on
    // how a number is stored: an int 0 and a double 0 both pass kZero.
    switch (r.start) {
      case kUndefined:
        EXPECT_EQ(v, kUndefinedAtom) << what;
        break;
      case kNull:
        EXPECT_TRUE(atomIsNull(v)) << what;
        break;
      case kTrue:
        EXPECT_EQ(v, kTrueAtom) << what;
        break;
      case kFalse:
        EXPECT_EQ(v, kFalseAtom) << what;
        break;
      case kZero:
        EXPECT_EQ(atomToNumber(v), 0.0) << what;
        break;
      case kDelay:
        EXPECT_EQ(atomToNumber(v), 2000.0) << what;
        break;
    }
  }
}

}  // namespace
}  // namespace velmora::test
