// The declared members of the system and utility classes against what native
// code and the compiled bodies rely on: the constants each class initializer
// stores, the native members of each class (and that the compiled ones are
// not native), the slot orders and slot types native code and the bodies
// address, the names native code reaches in their namespaces (the proxy
// methods, the data interfaces, package-internal members), and the
// constructors native code calls with a construct-with-signature string.
#include "library/player/tests/PlayerBlockFixture.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// Adds two ways to ask for a declared member. bindingOf needs the exact namespace and so tells
// what a caller using that name would reach; bindingByLocalName ignores the namespace and so finds
// private members too. Used together they show that a member exists and is still hidden.
class SystemDeclarationsTest : public PlayerBlockTest {
 protected:
  Namespace* ns(const char* uri, NamespaceKind kind = kPublicNamespace) {
    // The kind is part of a namespace's identity: plumo.utils as a package-internal namespace is
    // not the public one with the same uri. Interning gives the shared object for a uri and kind,
    // so the result can be used to match declared names. An empty uri with the default kind is the
    // plain public namespace.
    return core->internNamespace(core->newNamespace(core->internLatin1(uri), kind));
  }
  // The binding of a name on a class's instance or class side.
  Binding bindingOf(uint32_t classNumber, bool classSide, Namespace* space, const char* local) {
    // The class-side traits describe the static members and their itraits the members of an
    // instance, so a name may answer on one side and give kBindNone on the other. The class is
    // picked by its p::cls number, not by name.
    Traits* t = classSide ? pool->classes[classNumber] : pool->classes[classNumber]->itraits;
    return t->getTraitsBindings()->findBinding(Multiname(space, core->internLatin1(local)));
  }
  Binding bindingByLocalName(Traits* t, const char* local) {
    // The result packs a kind and an id, which bindingKind and bindingId take apart. For a slot
    // the id counts from 0, so it goes to getSlotAtom and slotStorage unchanged.
    return t->getTraitsBindings()->findBindingByLocalName(core->internLatin1(local));
  }
};

// The values each constant class's initializer stores, read from the class
// objects after their scripts ran (ints and uints by their decimal text).
TEST_F(SystemDeclarationsTest, ClassInitializersStoreTheConstants) {
  // Comparing every value as text lets numbers, strings and one boolean share a table. The text
  // cannot tell the uint 1 of ELEMENT_NODE from the untyped 1 of Trace.FILE, which is why the
  // storage of some constants is checked separately further down.
  const struct {
    const char *package, *cls, *name, *value;
  } rows[] = {
      {"plumo.xml", "XMLNodeType", "ELEMENT_NODE", "1"},
      {"plumo.xml", "XMLNodeType", "TEXT_NODE", "3"},
      {"plumo.xml", "XMLNodeType", "CDATA_NODE", "4"},
      {"plumo.xml", "XMLNodeType", "PROCESSING_INSTRUCTION_NODE", "7"},
      {"plumo.xml", "XMLNodeType", "COMMENT_NODE", "8"},
      {"plumo.xml", "XMLNodeType", "DOCUMENT_TYPE_NODE", "10"},
      {"plumo.xml", "XMLNodeType", "XML_DECLARATION", "13"},
      {"plumo.utils", "Endian", "BIG_ENDIAN", "bigEndian"},
      {"plumo.utils", "Endian", "LITTLE_ENDIAN", "littleEndian"},
      {"plumo.utils", "CompressionAlgorithm", "ZLIB", "zlib"},
      {"plumo.utils", "CompressionAlgorithm", "DEFLATE", "deflate"},
      {"plumo.system", "Security", "REMOTE", "remote"},
      {"plumo.system", "Security", "LOCAL_WITH_FILE", "localWithFile"},
      {"plumo.system", "Security", "LOCAL_WITH_NETWORK", "localWithNetwork"},
      {"plumo.system", "Security", "LOCAL_TRUSTED", "localTrusted"},
      {"plumo.system", "Security", "APPLICATION", "application"},
      {"plumo.system", "SecurityPrivilege", "FILE", "file"},
      {"plumo.system", "SecurityPrivilege", "FILE_READ", "fileRead"},
      {"plumo.system", "SecurityPrivilege", "FILE_WRITE", "fileWrite"},
      {"plumo.system", "SecurityPrivilege", "FILE_APPSTORE", "fileAppstore"},
      {"plumo.system", "SecurityPrivilege", "FILE_PATHACCESS", "filePathAccess"},
      {"plumo.system", "SecurityPrivilege", "FILE_TEMP", "fileTemp"},
      {"plumo.system", "SecurityPrivilege", "FILE_WRITE_RESOURCE", "fileWriteResource"},
      {"plumo.system", "SecurityPrivilege", "HTTP_ALL", "httpAll"},
      {"plumo.system", "SecurityPrivilege", "HTML", "html"},
      {"plumo.system", "SecurityPrivilege", "WINDOW", "window"},
      {"plumo.system", "SecurityPrivilege", "SCREEN", "screen"},
      {"plumo.system", "SecurityPanel", "DEFAULT", "default"},
      {"plumo.system", "SecurityPanel", "PRIVACY", "privacy"},
      {"plumo.system", "SecurityPanel", "LOCAL_STORAGE", "localStorage"},
      {"plumo.system", "SecurityPanel", "MICROPHONE", "microphone"},
      {"plumo.system", "SecurityPanel", "CAMERA", "camera"},
      {"plumo.system", "SecurityPanel", "DISPLAY", "display"},
      {"plumo.system", "SecurityPanel", "SETTINGS_MANAGER", "settingsManager"},
      {"plumo.system", "TouchscreenType", "FINGER", "finger"},
      {"plumo.system", "TouchscreenType", "STYLUS", "stylus"},
      {"plumo.system", "TouchscreenType", "NONE", "none"},
      {"plumo.system", "IMEConversionMode", "ALPHANUMERIC_FULL", "ALPHANUMERIC_FULL"},
      {"plumo.system", "IMEConversionMode", "ALPHANUMERIC_HALF", "ALPHANUMERIC_HALF"},
      {"plumo.system", "IMEConversionMode", "CHINESE", "CHINESE"},
      {"plumo.system", "IMEConversionMode", "JAPANESE_HIRAGANA", "JAPANESE_HIRAGANA"},
      {"plumo.system", "IMEConversionMode", "JAPANESE_KATAKANA_FULL", "JAPANESE_KATAKANA_FULL"},
      {"plumo.system", "IMEConversionMode", "JAPANESE_KATAKANA_HALF", "JAPANESE_KATAKANA_HALF"},
      {"plumo.system", "IMEConversionMode", "KOREAN", "KOREAN"},
      {"plumo.system", "IMEConversionMode", "UNKNOWN", "UNKNOWN"},
      {"plumo.system", "SystemUpdaterType", "SYSTEM", "system"},
      {"plumo.system", "SystemUpdaterType", "DRM", "drm"},
      {"plumo.printing", "PaperSize", "LETTER", "letter"},
      {"plumo.printing", "PaperSize", "LEGAL", "legal"},
      {"plumo.printing", "PaperSize", "EXECUTIVE", "executive"},
      {"plumo.printing", "PaperSize", "STATEMENT", "statement"},
      {"plumo.printing", "PaperSize", "FOLIO", "folio"},
      {"plumo.printing", "PaperSize", "ENV_10", "env_10"},
      {"plumo.printing", "PaperSize", "ENV_MONARCH", "env_monarch"},
      {"plumo.printing", "PaperSize", "A4", "a4"},
      {"plumo.printing", "PaperSize", "A5", "a5"},
      {"plumo.printing", "PaperSize", "A6", "a6"},
      {"plumo.printing", "PaperSize", "ENV_B5", "env_b5"},
      {"plumo.printing", "PaperSize", "JIS_B5", "jis_b5"},
      {"plumo.printing", "PaperSize", "ENV_DL", "env_dl"},
      {"plumo.printing", "PaperSize", "ENV_C5", "env_c5"},
      {"plumo.printing", "PaperSize", "CHOUKEI3GOU", "choukei3gou"},
      {"plumo.printing", "PaperSize", "CHOUKEI4GOU", "choukei4gou"},
      {"plumo.printing", "PaperSize", "ENV_PERSONAL", "env_personal"},
      {"plumo.printing", "PrintMethod", "AUTO", "auto"},
      {"plumo.printing", "PrintMethod", "VECTOR", "vector"},
      {"plumo.printing", "PrintMethod", "BITMAP", "bitmap"},
      {"plumo.printing", "PrintJobOrientation", "LANDSCAPE", "landscape"},
      {"plumo.printing", "PrintJobOrientation", "PORTRAIT", "portrait"},
      {"plumo.media", "SoundCodec", "NELLYMOSER", "NellyMoser"},
      {"plumo.media", "SoundCodec", "SPEEX", "Speex"},
      {"plumo.trace", "Trace", "OFF", "0"},
      {"plumo.trace", "Trace", "METHODS", "1"},
      {"plumo.trace", "Trace", "METHODS_WITH_ARGS", "2"},
      {"plumo.trace", "Trace", "METHODS_AND_LINES", "3"},
      {"plumo.trace", "Trace", "METHODS_AND_LINES_WITH_ARGS", "4"},
      {"plumo.trace", "Trace", "FILE", "1"},
      {"plumo.trace", "Trace", "LISTENER", "2"},
      {"plumo.external", "ExternalInterface", "marshallExceptions", "false"},
  };
  // The tally counts the rows of the table above, not the members a class declares. It guards the
  // three longest lists against a dropped row: with one paper size deleted, the count would be 16
  // and not 17.
  std::map<std::string, int> perClass;
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << "\n" << console.out;
    // The value is read from the class object itself. By then classNamed has run the defining
    // script, so the class initializer has stored its constants.
    EXPECT_EQ(textOf(get(c->asAtom(), r.name)), r.value) << r.cls << "." << r.name;
    ++perClass[r.cls];
  }
  EXPECT_EQ(perClass["PaperSize"], 17);
  EXPECT_EQ(perClass["SecurityPrivilege"], 11);
  EXPECT_EQ(perClass["IMEConversionMode"], 8);

  // The typed constants keep their type; the privileges and the two trace
  // targets are untyped (a slot of atoms).
  const struct {
    uint32_t cls;
    const char* name;
    SlotStorage storage;
  } typed[] = {
      {p::cls::XMLNodeType, "ELEMENT_NODE", kSlotUint},
      {p::cls::Trace, "METHODS", kSlotInt},
      {p::cls::Trace, "FILE", kSlotAtom},
      {p::cls::SecurityPrivilege, "HTML", kSlotAtom},
      {p::cls::Security, "REMOTE", kSlotString},
      {p::cls::SoundCodec, "SPEEX", kSlotString},
  };
  for (const auto& t : typed) {
    TraitsBindings* b = pool->classes[t.cls]->getTraitsBindings();
    // A binding id has a meaning only in the traits it came from, so the id and the storage are
    // both read from the same class-side traits. The kind is asserted first, so that the id is
    // known to be a slot before it is used as one.
    const Binding found = bindingByLocalName(pool->classes[t.cls], t.name);
    ASSERT_EQ(bindingKind(found), kBindConst) << t.name;
    EXPECT_EQ(b->slotStorage(bindingId(found)), t.storage) << t.name;
  }

  // XMLDocument's parse statuses are private constants of its class.
  ClassClosure* document = classNamed("plumo.xml", "XMLDocument");
  // The pool tells where the statuses live, but their values exist only in a class object whose
  // initializer has run, so the class is made before the slots are read.
  ASSERT_NE(document, nullptr) << console.out;
  const std::pair<const char*, int> statuses[] = {
      {"kNoError", 0},
      {"kEndOfDocument", -1},
      {"kUnterminatedCdata", -2},
      {"kUnterminatedXmlDeclaration", -3},
      {"kUnterminatedDoctypeDeclaration", -4},
      {"kUnterminatedComment", -5},
      {"kMalformedElement", -6},
      {"kOutOfMemory", -7},
      {"kUnterminatedAttributeValue", -8},
      {"kUnterminatedElement", -9},
      {"kElementNeverBegun", -10},
  };
  for (const auto& [name, value] : statuses) {
    // Reading these by property name, as the public constants above are read, would not reach a
    // private member. The local name gives the slot, the lookup through the public plumo.xml
    // namespace must find nothing, and the value is then taken straight from the slot. For
    // kOutOfMemory that must be -7.
    const Binding found = bindingByLocalName(pool->classes[p::cls::XMLDocument], name);
    ASSERT_EQ(bindingKind(found), kBindConst) << name;
    EXPECT_EQ(bindingOf(p::cls::XMLDocument, true, ns("plumo.xml"), name), kBindNone)
        << name << " is private";
    EXPECT_EQ(textOf(document->getSlotAtom(bindingId(found))), std::to_string(value)) << name;
  }
}

// The native members of each class of the group, and the package functions
// that are natives; a class whose members are compiled has none.
TEST(SystemDeclarations, NativeMembersPerClassFollowTheTables) {
  // This test needs no VM, only the static table of native method names, so it is a plain TEST
  // without the fixture. The rows with 0 are checks in their own right: a native that turns up
  // under such a class makes its row fail.
  const std::pair<std::string_view, int> perClass[] = {
      {"ExternalInterface", 8},
      {"Timer", 4},
      {"SetIntervalTimer", 0},
      {"XMLNode", 1},
      {"XMLNodeType", 0},
      {"XMLParser", 2},
      {"XMLTag", 8},
      {"XMLUI", 4},
      {"XMLDocument", 0},
      {"Proxy", 1},
      {"IExternalizable", 0},
      {"Endian", 0},
      {"IDataInput", 0},
      {"IDataOutput", 0},
      {"Dictionary", 1},
      {"ObjectInput", 19},
      {"ObjectOutput", 16},
      {"ByteArray", 41},
      {"CompressionAlgorithm", 0},
      {"StackFrame", 0},
      {"Sample", 0},
      {"NewObjectSample", 2},
      {"DeleteObjectSample", 0},
      {"Trace", 4},
      {"System", 15},
      {"FSCommand", 1},
      {"Security", 11},
      {"SecurityDomain", 1},
      {"ApplicationDomain", 8},
      {"LoaderContext", 0},
      {"JPEGLoaderContext", 0},
      {"SecurityPrivilege", 0},
      {"SecurityPanel", 0},
      {"TouchscreenType", 0},
      {"Capabilities", 35},
      {"IMEConversionMode", 0},
      {"IME", 1},
      {"CustomActions", 4},
      {"SystemUpdater", 2},
      {"SystemUpdaterType", 0},
      {"ProductManager", 7},
      {"Accessibility", 3},
      {"AccessibilityImplementation", 0},
      {"AccessibilityProperties", 0},
      {"ISearchableText", 0},
      {"ISimpleTextSelection", 0},
      {"PaperSize", 0},
      {"PrintMethod", 0},
      {"PrintJobOptions", 0},
      {"PrintJobOrientation", 0},
      {"PrintUIOptions", 0},
      {"PrintJob", 0},
      {"ID3Info", 0},
      {"SoundLoaderContext", 0},
      {"SoundTransform", 10},
      {"SoundMixer", 7},
      {"SoundCodec", 0},
      {"Accelerometer", 3},
      {"Geolocation", 3},
      {"Camera", 0},
      {"Microphone", 0},
      {"Sound", 11},
      {"SoundChannel", 6},
      {"CameraRoll", 2},
      {"Video", 10},
      {"SQLError", 0},
      {"SQLErrorOperation", 0},
  };
  // Package functions that are natives, and compiled ones that are not.
  const std::set<std::string_view> nativeFunctions = {"getDefinitionByName",
                                                      "getTimer",
                                                      "escapeMultiByte",
                                                      "unescapeMultiByte",
                                                      "getAliasName",
                                                      "trace",
                                                      "clearSamples",
                                                      "startSampling",
                                                      "stopSampling",
                                                      "pauseSampling",
                                                      "sampleInternalAllocs",
                                                      "_setSamplerCallback",
                                                      "getSize",
                                                      "getMemberNames",
                                                      "getSamples",
                                                      "getSampleCount",
                                                      "_getInvocationCount",
                                                      "isGetterSetter",
                                                      "getLexicalScopes",
                                                      "getSavedThis"};
  // Some of these differ from a native name by one underscore only: setSamplerCallback is compiled
  // and _setSamplerCallback is native, and getInvocationCount and _getInvocationCount are split
  // the same way. The checks below compare whole names, so the two cannot be confused.
  const std::set<std::string_view> compiledFunctions = {"describeType",
                                                        "getQualifiedClassName",
                                                        "getQualifiedSuperclassName",
                                                        "setSamplerCallback",
                                                        "getInvocationCount",
                                                        "getSetterInvocationCount",
                                                        "getGetterInvocationCount",
                                                        "fscommand",
                                                        "setInterval",
                                                        "setTimeout",
                                                        "clearInterval",
                                                        "clearTimeout"};

  std::map<std::string_view, int> counted;
  std::set<std::string_view> natives;
  // Collecting the names into a set makes the checks for single names exact lookups, and a name
  // that the table listed twice would count once.
  for (const auto& native : p::kNativeMethodNames) natives.insert(native.cppName);
  // A native belongs to a class if its name is the class name followed directly by an underscore.
  // SoundTransform_get_volume starts with Sound, but the character at index 5 is T, so it counts
  // for SoundTransform and not for Sound. The size comparison comes first, so that the index after
  // the class name is inside the string.
  for (std::string_view n : natives)
    for (const auto& [cls, expected] : perClass)
      if (n.size() > cls.size() && n.substr(0, cls.size()) == cls && n[cls.size()] == '_') ++counted[cls];
  int total = 0;
  for (const auto& [cls, expected] : perClass) {
    // counted gets an entry only when some native matches. For the other classes operator[]
    // supplies a 0, which the rows expecting 0 rely on.
    EXPECT_EQ(counted[cls], expected) << cls;
    total += expected;
  }
  // This adds up the expected numbers of the table, not the counted ones, and leaves out the
  // package functions. It notices a row that was removed or changed by mistake; a deliberate
  // change to a row has to change this number too.
  EXPECT_EQ(total, 251);
  // These are package functions with no class prefix, so the per-class count above does not cover
  // them and they are looked up by their full names.
  for (std::string_view f : nativeFunctions) EXPECT_TRUE(natives.count(f)) << f << " is native";
  for (std::string_view f : compiledFunctions) EXPECT_FALSE(natives.count(f)) << f << " is compiled";
  // Accessors and methods native code calls by their members.
  for (std::string_view m : {"Timer_get_running", "Timer_stop", "Timer__start", "Timer__timerDispatch",
                             "System_static_nativeConstructionOnly", "System_static_get_totalMemoryNumber",
                             "Dictionary_init", "XMLNode_static_escapeXML", "ByteArray__compress",
                             "ByteArray_static_get_defaultObjectEncoding", "SoundTransform_get_volume",
                             "Sound__load", "Capabilities_static_get_os", "Proxy_plumo_proxy_isAttribute"})
    EXPECT_TRUE(natives.count(m)) << m;
  // A double underscore is the separator followed by a member whose own name begins with one.
  // ByteArray__compress in the list above is thus the native _compress, while ByteArray_compress
  // here is the compiled compress; mixing up the two would fail one of the lists.
  for (std::string_view m : {"Timer_start", "Timer_reset", "Timer_get_currentCount", "SoundTransform_get_pan",
                             "ByteArray_compress", "ByteArray_toString", "System_static_get_ime",
                             "System_static_get_totalMemory", "Proxy_plumo_proxy_getProperty",
                             "Camera_static_getCamera", "PrintJob_start", "IME_static_get_enabled"})
    EXPECT_FALSE(natives.count(m)) << m << " is compiled";
}

// Slots in the order (and with the storage) the tables give them: what the
// sampler's natives fill, what the compiled bodies and the tree operations
// address by position.
TEST_F(SystemDeclarationsTest, SlotsFollowTheDeclaredOrder) {
  // Each row lists only the slots that the class declares itself, in declaration order, and leaves
  // out inherited ones. The list has to be complete, because its length is used to work out where
  // the class's own slots begin.
  const struct {
    const char *package, *cls;
    std::vector<std::pair<const char*, SlotStorage>> slots;
  } rows[] = {
      {"plumo.xml",
       "XMLNode",
       {{"nodeType", kSlotUint},
        {"previousSibling", kSlotObject},
        {"nextSibling", kSlotObject},
        {"parentNode", kSlotObject},
        {"firstChild", kSlotObject},
        {"lastChild", kSlotObject},
        {"_childNodes", kSlotObject},
        {"_attributes", kSlotAtom},
        {"nodeName", kSlotString},
        {"nodeValue", kSlotString}}},
      {"plumo.xml",
       "XMLDocument",
       {{"xmlDecl", kSlotAtom},
        {"docTypeDecl", kSlotAtom},
        {"idMap", kSlotAtom},
        {"ignoreWhite", kSlotBoolean}}},
      {"plumo.utils",
       "Timer",
       {{"m_delay", kSlotNumber}, {"m_repeatCount", kSlotInt}, {"m_iteration", kSlotInt}}},
      {"plumo.utils", "setInterval", {{"id", kSlotUint}, {"closure", kSlotObject}, {"rest", kSlotObject}}},
      {"plumo.sampler",
       "StackFrame",
       {{"name", kSlotString}, {"file", kSlotString}, {"line", kSlotUint}, {"scriptID", kSlotNumber}}},
      {"plumo.sampler", "Sample", {{"time", kSlotNumber}, {"stack", kSlotObject}}},
      {"plumo.sampler", "NewObjectSample", {{"id", kSlotNumber}, {"type", kSlotObject}}},
      {"plumo.sampler", "DeleteObjectSample", {{"id", kSlotNumber}, {"size", kSlotNumber}}},
      {"plumo.system",
       "LoaderContext",
       {{"checkPolicyFile", kSlotBoolean},
        {"applicationDomain", kSlotObject},
        {"securityDomain", kSlotObject},
        {"allowLoadBytesCodeExecution", kSlotBoolean}}},
      {"plumo.system", "JPEGLoaderContext", {{"deblockingFilter", kSlotNumber}}},
      {"plumo.system", "SystemUpdater", {{"_pm", kSlotObject}}},
      {"plumo.accessibility", "AccessibilityImplementation", {{"stub", kSlotBoolean}, {"errno", kSlotUint}}},
      {"plumo.accessibility",
       "AccessibilityProperties",
       {{"name", kSlotString},
        {"description", kSlotString},
        {"shortcut", kSlotString},
        {"silent", kSlotBoolean},
        {"forceSimple", kSlotBoolean},
        {"noAutoLabeling", kSlotBoolean}}},
      {"plumo.printing",
       "PrintJobOptions",
       {{"printAsBitmap", kSlotBoolean}, {"_printMethod", kSlotString}, {"pixelsPerInch", kSlotNumber}}},
      {"plumo.printing",
       "PrintUIOptions",
       {{"minPage", kSlotUint}, {"maxPage", kSlotUint}, {"disablePageRange", kSlotBoolean}}},
      {"plumo.media", "SoundLoaderContext", {{"bufferTime", kSlotNumber}, {"checkPolicyFile", kSlotBoolean}}},
      {"plumo.media",
       "ID3Info",
       {{"songName", kSlotString},
        {"artist", kSlotString},
        {"album", kSlotString},
        {"year", kSlotString},
        {"comment", kSlotString},
        {"genre", kSlotString},
        {"track", kSlotString}}},
  };
  for (const auto& r : rows) {
    // The package-internal SetIntervalTimer is made by the lookup of its
    // script's functions.
    const bool internal = std::string_view(r.cls) == "setInterval";
    // The lookup comes before the traits are read in both cases. The traits then come from the
    // made class, except in the setInterval row, whose name is a function and whose class is taken
    // from the pool by number.
    ASSERT_EQ(lookUp(r.package, r.cls), "") << r.cls << "\n" << console.out;
    Traits* t = internal ? pool->classes[p::cls::SetIntervalTimer]->itraits
                         : classNamed(r.package, r.cls)->instanceVTable()->traits;
    TraitsBindings* b = t->getTraitsBindings();
    // The class's own slots follow its bases' slots.
    const uint32_t first = b->slotCount - uint32_t(r.slots.size());
    // The start of the class's own slots is the total less the length of the row. NewObjectSample
    // lists two and its base Sample has two: with a total of 4 the start is 2, so id must be slot
    // 2 and type slot 3. A slot added to the class but not to its row raises the start and makes
    // the comparison fail.
    for (size_t k = 0; k < r.slots.size(); ++k) {
      const Binding found = bindingByLocalName(t, r.slots[k].first);
      // Only variables and constants are slots, so the kind has to be known before the id is
      // compared as a position.
      ASSERT_TRUE(bindingKind(found) == kBindVar || bindingKind(found) == kBindConst)
          << r.cls << "." << r.slots[k].first;
      EXPECT_EQ(bindingId(found), first + k) << r.cls << "." << r.slots[k].first;
      EXPECT_EQ(b->slotStorage(bindingId(found)), r.slots[k].second) << r.cls << "." << r.slots[k].first;
    }
  }
  // The sampler records' slots are constants; the loader context's are
  // variables.
  EXPECT_EQ(bindingKind(bindingByLocalName(pool->classes[p::cls::StackFrame]->itraits, "line")), kBindConst);
  EXPECT_EQ(bindingKind(bindingByLocalName(pool->classes[p::cls::LoaderContext]->itraits, "checkPolicyFile")),
            kBindVar);
}

// Names reached in their namespaces: the proxy routing's methods, the data
// interfaces' members in each interface's namespace, package-internal
// members, private members, and the public names native code reads.
TEST_F(SystemDeclarationsTest, NamesResolveInTheirNamespaces) {
  // A class that cannot be made stops the test here with the console text, instead of showing up
  // later as a puzzling missing binding.
  for (const auto& [package, local] : {std::pair{"plumo.utils", "Proxy"},
                                       {"plumo.utils", "Timer"},
                                       {"plumo.system", "Security"},
                                       {"plumo.utils", "IDataInput"},
                                       {"plumo.utils", "IDataOutput"},
                                       {"plumo.utils", "IExternalizable"},
                                       {"plumo.accessibility", "ISearchableText"},
                                       {"plumo.accessibility", "ISimpleTextSelection"},
                                       {"plumo.system", "Capabilities"},
                                       {"plumo.errors", "SQLErrorOperation"}})
    ASSERT_NE(classNamed(package, local), nullptr) << local << "\n" << console.out;
  // This lookup brings in SetIntervalTimer, which the members table further down asks about. The
  // class is package-internal, so it is reached through a public function of its script.
  ASSERT_EQ(lookUp("plumo.utils", "setInterval"), "") << console.out;

  Namespace* proxy = ns("urn:plumo:proxy");
  for (const char* m : {"getProperty", "setProperty", "callProperty", "hasProperty", "deleteProperty",
                        "getDescendants", "nextNameIndex", "nextName", "nextValue", "isAttribute"}) {
    // Both halves are needed. The method must answer in the proxy namespace, and the plain public
    // name must find nothing, so that a property a program calls getProperty is not taken for the
    // routing method.
    EXPECT_EQ(bindingKind(bindingOf(p::cls::Proxy, false, proxy, m)), kBindMethod) << m;
    EXPECT_EQ(bindingOf(p::cls::Proxy, false, ns(""), m), kBindNone) << m << " is not public";
  }

  // An interface's own namespace has as its uri the package, a colon and the interface name. The
  // kinds separate members that can only be read from those that can also be set: bytesAvailable
  // must be kBindGet, while endian must be kBindGetSet.
  const struct {
    uint32_t cls;
    const char* uri;
    const char* name;
    BindingKind kind;
  } interfaceMembers[] = {
      {p::cls::IDataInput, "plumo.utils:IDataInput", "readBytes", kBindMethod},
      {p::cls::IDataInput, "plumo.utils:IDataInput", "readUTFBytes", kBindMethod},
      {p::cls::IDataInput, "plumo.utils:IDataInput", "bytesAvailable", kBindGet},
      {p::cls::IDataInput, "plumo.utils:IDataInput", "objectEncoding", kBindGetSet},
      {p::cls::IDataInput, "plumo.utils:IDataInput", "endian", kBindGetSet},
      {p::cls::IDataOutput, "plumo.utils:IDataOutput", "writeBytes", kBindMethod},
      {p::cls::IDataOutput, "plumo.utils:IDataOutput", "writeObject", kBindMethod},
      {p::cls::IDataOutput, "plumo.utils:IDataOutput", "endian", kBindGetSet},
      {p::cls::IExternalizable, "plumo.utils:IExternalizable", "writeExternal", kBindMethod},
      {p::cls::IExternalizable, "plumo.utils:IExternalizable", "readExternal", kBindMethod},
      {p::cls::ISearchableText, "plumo.accessibility:ISearchableText", "searchText", kBindGet},
      {p::cls::ISimpleTextSelection, "plumo.accessibility:ISimpleTextSelection", "selectionAnchorIndex",
       kBindGet},
      {p::cls::ISimpleTextSelection, "plumo.accessibility:ISimpleTextSelection", "selectionActiveIndex",
       kBindGet},
  };
  for (const auto& m : interfaceMembers)
    EXPECT_EQ(bindingKind(bindingOf(m.cls, false, ns(m.uri), m.name)), m.kind) << m.uri << "::" << m.name;
  // The implementers answer every member of their interfaces publicly.
  for (const char* m : {"readBytes", "readObject", "writeBytes", "writeObject", "bytesAvailable", "endian"})
    EXPECT_NE(bindingOf(p::cls::ByteArray, false, ns(""), m), kBindNone) << "ByteArray." << m;
  // Ruling out kBindNone is enough here, since the question is whether the public name answers at
  // all; a method and an accessor would both pass.
  EXPECT_NE(bindingOf(p::cls::ObjectInput, false, ns(""), "readObject"), kBindNone);
  EXPECT_NE(bindingOf(p::cls::ObjectOutput, false, ns(""), "writeObject"), kBindNone);

  // These share their uri with the public package namespaces and differ in kind alone. Asking for
  // an internal member through ns("plumo.utils") would search in a different namespace.
  Namespace* utilsInternal = ns("plumo.utils", kPackageInternalNamespace);
  Namespace* systemInternal = ns("plumo.system", kPackageInternalNamespace);
  // classSide picks static or instance members: SetIntervalTimer has id on its instances but
  // clearInterval on the class itself. The space column says who may use the name, with ns("") for
  // the public ones.
  const struct {
    uint32_t cls;
    bool classSide;
    Namespace* space;
    const char* name;
    BindingKind kind;
  } members[] = {
      {p::cls::SetIntervalTimer, false, utilsInternal, "id", kBindVar},
      {p::cls::SetIntervalTimer, true, utilsInternal, "clearInterval", kBindMethod},
      {p::cls::Security, true, systemInternal, "duplicateSandboxBridgeInputArguments", kBindMethod},
      {p::cls::Security, true, systemInternal, "duplicateSandboxBridgeOutputArgument", kBindMethod},
      {p::cls::Security, true, ns(""), "sandboxType", kBindGet},
      {p::cls::Security, true, ns(""), "exactSettings", kBindGetSet},
      {p::cls::System, true, ns(""), "nativeConstructionOnly", kBindMethod},
      {p::cls::System, true, ns(""), "ime", kBindGet},
      {p::cls::Capabilities, true, ns(""), "languages", kBindGet},
      {p::cls::Capabilities, true, ns(""), "os", kBindGet},
      {p::cls::Camera, true, ns("plumo.media", kPackageInternalNamespace), "_scanHardware", kBindMethod},
      {p::cls::ExternalInterface, true, ns(""), "marshallExceptions", kBindVar},
      {p::cls::Timer, false, ns(""), "running", kBindGet},
      {p::cls::Timer, false, ns(""), "delay", kBindGetSet},
      {p::cls::ByteArray, true, ns(""), "defaultObjectEncoding", kBindGetSet},
      {p::cls::SQLErrorOperation, true, ns(""), "ROLLBACK_TO_SAVEPOINT", kBindConst},
  };
  for (const auto& m : members)
    EXPECT_EQ(bindingKind(bindingOf(m.cls, m.classSide, m.space, m.name)), m.kind) << m.name;
  // Private members are not reachable by a public or internal name.
  for (const auto& [cls, classSide, name] : {std::tuple{p::cls::Timer, false, "tick"},
                                             {p::cls::Timer, false, "_start"},
                                             {p::cls::ExternalInterface, true, "_callIn"},
                                             {p::cls::ExternalInterface, true, "activeX"},
                                             {p::cls::XMLNode, false, "_childNodes"},
                                             {p::cls::System, true, "theIME"},
                                             {p::cls::Dictionary, false, "init"},
                                             {p::cls::ApplicationDomain, false, "ctor"}}) {
    // A missing public binding alone would also result from a misspelled name in the table. The
    // second lookup, by local name on the same traits, shows that the member is declared and that
    // only its namespace keeps it from being found.
    EXPECT_EQ(bindingOf(cls, classSide, ns(""), name), kBindNone) << name;
    Traits* t = classSide ? pool->classes[cls] : pool->classes[cls]->itraits;
    EXPECT_NE(bindingByLocalName(t, name), kBindNone) << name << " is declared";
  }
}

// The names the compiled bodies reach on builtin values are the builtin
// members: the builtin namespace's methods of Function, Array, String and XML.
TEST_F(SystemDeclarationsTest, BodiesReachTheBuiltinMembersByName) {
  const Atom as3 = definition("", "AS3");
  // The AS3 definition must be a namespace atom before its pointer is cast in the loop below.
  ASSERT_EQ(atomKind(as3), kNamespaceType) << console.out;
  const struct {
    uint32_t name, builtinClass;
    const char* local;
  } rows[] = {
      {p::mn::as3Apply, kFunctionClassId, "apply"},       {p::mn::as3Push, kArrayClassId, "push"},
      {p::mn::as3Splice, kArrayClassId, "splice"},        {p::mn::as3IndexOf, kStringClassId, "indexOf"},
      {p::mn::as3Substring, kStringClassId, "substring"}, {p::mn::as3Substr, kStringClassId, "substr"},
      {p::mn::as3CharAt, kStringClassId, "charAt"},       {p::mn::as3Split, kStringClassId, "split"},
      {p::mn::as3XmlName, kXmlClassId, "name"},           {p::mn::as3Children, kXmlClassId, "children"},
  };
  for (const auto& r : rows) {
    // The entry is the name the compiled bodies use, fetched from the name cache by its index.
    // Checking its text first shows that the index constant points at the right entry: as3Push
    // must read push.
    const Multiname& n = aotNameEntry(main, r.name)->name;
    EXPECT_EQ(textOf(n.name()->asAtom()), r.local);
    ASSERT_NE(n.namespaceOrNull(), nullptr) << r.local;
    // The comparison is by pointer, so a separate namespace object would not pass even if its uri
    // were equal.
    EXPECT_EQ(n.namespaceOrNull(), static_cast<Namespace*>(atomPtr(as3))) << r.local;
    // The same Multiname is then looked up on the instance traits of the builtin class, which
    // joins the two sides: the name that the bodies carry must find a method on the kind of value
    // it is meant for.
    Traits* t = top->builtinClassAt(r.builtinClass)->instanceVTable()->traits;
    EXPECT_EQ(bindingKind(t->getTraitsBindings()->findBinding(n)), kBindMethod) << r.local;
  }
  // The builtin package functions and flags the class-description functions
  // forward to.
  for (const auto& [index, local] : {std::pair{p::mn::velmoraDescribeType, "describeType"},
                                     {p::mn::velmoraGetQualifiedClassName, "getQualifiedClassName"},
                                     {p::mn::velmoraGetQualifiedSuperclassName, "getQualifiedSuperclassName"},
                                     {p::mn::velmoraPlumo10Flags, "PLUMO10_FLAGS"}}) {
    const Multiname& n = aotNameEntry(main, index)->name;
    EXPECT_EQ(textOf(n.name()->asAtom()), local);
    // This shows that the builtin package defines the name at all; the comparison after it shows
    // that the compiled name points into that same namespace.
    EXPECT_NE(definition("velmora", local), kUndefinedAtom) << local;
    EXPECT_EQ(n.namespaceOrNull(), name("velmora", local).namespaceOrNull()) << local;
  }
  // An attribute name selects an XML node's attributes and a plain name its child elements. If the
  // flag were lost, the body would look for an element of that name and miss the attribute.
  EXPECT_TRUE(aotNameEntry(main, p::mn::_alias)->name.isAttribute());
  // The attribute and plain names of the value format's requests.
  EXPECT_TRUE(aotNameEntry(main, p::mn::_returntype)->name.isAttribute());
  EXPECT_TRUE(aotNameEntry(main, p::mn::_id)->name.isAttribute());
}

// The function literals the bodies make, with the signatures their callers
// use, and addCallback's activation, which keeps the name, the function and
// the wrapper for the wrapper to find (all start at zero).
TEST_F(SystemDeclarationsTest, FunctionLiteralsAndTheActivationsThatHoldThem) {
  // The lookup runs the script of ExternalInterface, so that the environment of addCallback can be
  // fetched further down. The function literals themselves are read from the pool by method
  // number.
  ASSERT_EQ(lookUp("plumo.external", "ExternalInterface"), "") << console.out;
  const struct {
    uint32_t method;
    const char* what;
    std::vector<uint8_t> params;  // builtin types
    bool rest;
    int result;  // builtin type, -1 for *
  } literals[] = {
      {p::method::ExternalInterface_closure_0,
       "the callback wrapper",
       {kBuiltinString, kBuiltinArray},
       false,
       kBuiltinString},
      {p::method::Security_closure_0, "the sandbox bridge", {}, true, -1},
      {p::method::script137_closure_0, "the sampler wrapper", {}, false, kBuiltinBoolean},
  };
  // The natives are gathered by method number here and not by name, because a function literal is
  // identified in this table by its number.
  std::set<uint32_t> natives;
  for (const auto& native : p::kNativeMethodNames) natives.insert(native.method);
  for (const auto& l : literals) {
    EXPECT_FALSE(natives.count(l.method)) << l.what << " is compiled";
    MethodInfo* m = pool->methods[l.method];
    ASSERT_NE(m, nullptr) << l.what;
    // A rest parameter is a flag on the method and is not part of the parameter count. The sandbox
    // bridge therefore has an empty list together with rest set to true, and its count must be 0.
    EXPECT_EQ(m->hasFlag(MethodInfo::NEED_REST), l.rest) << l.what;
    MethodSignatureRecord* s = m->getMethodSignature(top);
    ASSERT_EQ(s->paramCount, int32_t(l.params.size())) << l.what;
    // The signature numbers its parameters from 1, so index 0 of the list is compared with
    // parameter 1. For the callback wrapper this means String at 1 and Array at 2.
    for (size_t i = 0; i < l.params.size(); ++i)
      EXPECT_EQ(s->paramTraits(int32_t(i + 1))->builtinType, l.params[i]) << l.what << " parameter " << i + 1;
    // An untyped result has no traits at all, so the row with -1 is tested for a null pointer,
    // while the typed rows read the builtin type behind it.
    if (l.result < 0) EXPECT_EQ(s->returnTraits, nullptr) << l.what;
    else EXPECT_EQ(s->returnTraits->builtinType, l.result) << l.what;
  }
  MethodEnv* env = main->abcEnv()->methodAt(p::method::ExternalInterface_static_addCallback);
  ASSERT_NE(env, nullptr);
  // The flag makes the method keep its variables in an activation object, which is where a
  // function created inside it can still find them.
  EXPECT_TRUE(env->method()->hasFlag(MethodInfo::NEED_ACTIVATION));
  ScriptObject* activation = nullptr;
  ASSERT_EQ(thrown([&] { activation = env->newActivationObject(); }), "");
  // The slots are found by local name, so the id already counts from 0 and needs no adjustment.
  // The method's body has not run, so each of the three must still be null.
  for (const char* slot : {"functionName", "closure", "wrapperClosure"}) {
    const Binding b = bindingByLocalName(activation->traits(), slot);
    ASSERT_EQ(bindingKind(b), kBindVar) << slot;
    EXPECT_TRUE(atomIsNull(activation->getSlotAtom(bindingId(b)))) << slot;
  }
}

// The constructors that native code calls through a construct-with-signature
// string take those arguments (S and s a String, b Boolean, n Number, i int,
// u uint, o an object, a any value); the rest are optional.
TEST_F(SystemDeclarationsTest, ConstructorsTakeTheSignaturesNativeCodeUses) {
  // Each letter stands for one argument in order, so SsSiia is a call with six: three strings, two
  // ints and one of any type. An empty signature is a call with no arguments.
  const struct {
    uint32_t cls;
    const char* signature;
  } rows[] = {
      {p::cls::SQLError, "SsSiia"},
      {p::cls::ByteArray, ""},
      {p::cls::SoundTransform, ""},
      {p::cls::SecurityDomain, ""},
  };
  // rows and names are read with the same index, so a row added or moved in one table needs the
  // same change in the other.
  const struct {
    const char *package, *cls;
  } names[] = {{"plumo.errors", "SQLError"},
               {"plumo.utils", "ByteArray"},
               {"plumo.media", "SoundTransform"},
               {"plumo.system", "SecurityDomain"}};
  for (size_t k = 0; k < std::size(rows); ++k) {
    ASSERT_NE(classNamed(names[k].package, names[k].cls), nullptr) << names[k].cls << "\n" << console.out;
    Traits* t = pool->classes[rows[k].cls]->itraits;
    MethodSignatureRecord* s = t->init->getMethodSignature(top);
    ASSERT_NE(s, nullptr);
    const std::string_view letters = rows[k].signature;
    // The two bounds together say that the call fits: every required parameter gets an argument,
    // and no argument is left without a parameter. SoundTransform passes with an empty signature
    // although it has two parameters, because neither of them is required.
    EXPECT_LE(s->requiredCount(), int32_t(letters.size())) << names[k].cls;
    EXPECT_GE(s->paramCount, int32_t(letters.size())) << names[k].cls;
    // The second condition keeps the index inside the signature. The count above is only expected
    // and does not end the test, so the loop may still be entered with fewer parameters than
    // letters.
    for (size_t i = 0; i < letters.size() && int32_t(i) < s->paramCount; ++i) {
      Traits* param = s->paramTraits(int32_t(i + 1));
      // A parameter without a declared type has null traits, which is read here as the builtin any
      // type before the letter is compared.
      const uint8_t type = param ? param->builtinType : uint8_t(kBuiltinAny);
      switch (letters[i]) {
        case 'S':
        case 's':
          EXPECT_EQ(type, kBuiltinString) << names[k].cls << " parameter " << i + 1;
          break;
        case 'i':
          EXPECT_EQ(type, kBuiltinInt) << names[k].cls << " parameter " << i + 1;
          break;
        // An argument of any value puts no demand on the declared type, so nothing is checked for
        // this letter.
        case 'a':
          break;
        // Letters without a case above, such as b or n, end up here, so a new row that uses one
        // needs its own case first.
        default:
          ADD_FAILURE() << "letter " << letters[i];
      }
    }
  }
  // SQLError's detail arguments are an Array; the detail id defaults to -1.
  MethodSignatureRecord* sqlError = pool->classes[p::cls::SQLError]->itraits->init->getMethodSignature(top);
  // The letter a accepts every type, so the Array of the sixth parameter is pinned here on its
  // own. Parameter 5 is the second i of the signature, and its default is compared as the atom of
  // the int -1.
  EXPECT_EQ(sqlError->paramTraits(6)->builtinType, kBuiltinArray);
  EXPECT_EQ(sqlError->defaultValue(5), core->intToAtom(-1));
  // SoundTransform's defaults are a volume of 1 and no panning.
  MethodSignatureRecord* transform =
      pool->classes[p::cls::SoundTransform]->itraits->init->getMethodSignature(top);
  // The count is asserted before the defaults are read, so that parameters 1 and 2 are known to
  // exist. The defaults are compared as numbers, so an int and a double of the same value both
  // pass.
  ASSERT_EQ(transform->paramCount, 2);
  EXPECT_EQ(atomToNumber(transform->defaultValue(1)), 1.0);
  EXPECT_EQ(atomToNumber(transform->defaultValue(2)), 0.0);
}

}  // namespace
}  // namespace velmora::test
