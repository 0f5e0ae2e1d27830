// The declarations of the desktop, file-system, data and HTML classes
// against what native code and the compiled bodies rely on: the
// constructors native code calls with an argument signature, the names it
// reaches (in their namespaces), the constants after the script
// initializers ran, and the number of native members of each class with
// the shapes their thunks take.
#include "library/player/tests/PlayerBlockFixture.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// The thunk shapes native code binds: result and parameters after the
// environment and the receiver.
static_assert(std::is_same_v<p::type::Clipboard_getString, String*(MethodEnv*, ScriptObject*)>);
// The comparison is on the exact function type and allows no conversions. A getter whose result
// became any type other than AotBool stops the build here, before a caller could read the result
// in another form.
static_assert(std::is_same_v<p::type::Clipboard_get_alive, AotBool(MethodEnv*, ScriptObject*)>);
// Script arguments follow the two fixed ones in the order they are declared. This shape has one
// String, while clear below ends after the receiver.
static_assert(std::is_same_v<p::type::Clipboard_clearData, void(MethodEnv*, ScriptObject*, String*)>);
static_assert(std::is_same_v<p::type::Clipboard_clear, void(MethodEnv*, ScriptObject*)>);
// An object argument appears as ScriptObject* whatever its class, so this assertion fixes the
// number and position of the arguments but says nothing about which class the second one must
// have.
static_assert(std::is_same_v<p::type::SQLConnection_internalBegin,
                             void(MethodEnv*, ScriptObject*, String*, ScriptObject*)>);
static_assert(
    std::is_same_v<p::type::FileStream_open, void(MethodEnv*, ScriptObject*, ScriptObject*, String*)>);
// Both numbers are unsigned in the thunk type. Changing either one to int32_t would keep its size
// but make a different function type, and the assertion would fail.
static_assert(
    std::is_same_v<p::type::File__setFileInfo, void(MethodEnv*, ScriptObject*, String*, uint32_t, uint32_t)>);
static_assert(std::is_same_v<p::type::DockIcon_bounce, void(MethodEnv*, ScriptObject*, String*)>);

// Adds one helper to the player block fixture. The tests below use the inherited pool to read
// declarations by number, and the inherited lookups to reach the same classes by package and name,
// so a row usually carries both forms and they have to agree.
class DesktopDeclarationsTest : public PlayerBlockTest {
 protected:
  // Whether a constructor takes the arguments of a construct-with-signature
  // call: the letter count lies between the required and the declared
  // parameters, and each letter's value converts to its parameter's type
  // as native code means it (S and s a String, n a Number, i an int, u a
  // uint, b a Boolean, o an object of a class, a anything).
  std::string signatureMismatch(uint32_t cls, const char* signature) {
    // The entry in pool->classes is the class side; its itraits is the instance side, and the init
    // of that is the constructor that runs for a new instance. Reading init from the class side
    // would give a different method.
    MethodSignatureRecord* ms = pool->classes[cls]->itraits->init->getMethodSignature(top);
    // One letter stands for one argument and the receiver has no letter, so "S" counts as 1 and
    // "sbbbss" as 6. An empty signature counts as 0 and passes if the constructor requires
    // nothing.
    const auto count = int32_t(std::strlen(signature));
    // The range is checked before any parameter is looked at, so the loop below cannot ask for a
    // parameter beyond paramCount. For a constructor with one optional parameter, "SS" gives 2 > 1
    // and the answer is "takes 0 to 1 arguments".
    if (count < ms->requiredCount() || count > ms->paramCount)
      return "takes " + std::to_string(ms->requiredCount()) + " to " + std::to_string(ms->paramCount) +
             " arguments";
    // Letters are indexed from 0 and parameters from 1, hence the i + 1 here and in the message.
    // Parameters after the last letter are not examined; the range check has already shown that
    // they are optional.
    for (int32_t i = 0; i < count; ++i) {
      Traits* t = ms->paramTraits(i + 1);
      // A parameter without a declared type has null traits. It is given the text "*" so that the
      // comparisons below need no separate null case.
      const std::string type = t ? text(t->name()) : "*";
      // Object and "*" are in this list although an object may be passed for them; the 'o' case
      // lets them in again by name. What the flag really shuts out for 'o' is String, Number, int,
      // uint and Boolean.
      const bool primitive = type == "String" || type == "Number" || type == "int" || type == "uint" ||
                             type == "Boolean" || type == "*" || type == "Object";
      // A letter that no case handles leaves this false, so a mistyped signature in a test row is
      // reported as a mismatch and does not pass unnoticed.
      bool fits = false;
      // The numeric letters ask for the exact declared type, although script itself would convert
      // between them. An 'i' against a uint parameter is a mismatch, and so is an 'n' against an
      // int.
      switch (signature[i]) {
        case 'S':
        case 's':
          fits = type == "String";
          break;
        case 'n':
          fits = type == "Number";
          break;
        case 'i':
          fits = type == "int";
          break;
        case 'u':
          fits = type == "uint";
          break;
        case 'b':
          fits = type == "Boolean";
          break;
        // Only the kind of value is checked: any class type is accepted, because the letter does
        // not say which class native code passes.
        case 'o':
          fits = !primitive || type == "Object" || type == "*";
          break;
        case 'a':
          fits = true;
          break;
      }
      // The first parameter that does not fit ends the check, and its number counts from 1. If the
      // second letter of "anbn" met a String, the result would be "parameter 2 is String".
      if (!fits) return "parameter " + std::to_string(i + 1) + " is " + type;
    }
    // The empty string means that the signature fits. Callers compare with "" instead of testing a
    // flag, so a failing expectation prints the reason with it.
    return "";
  }
};

// Every public class of the 42 scripts is created by its script's
// initializer: its traits bind (overrides, finals, interfaces) without a
// verify error.
TEST_F(DesktopDeclarationsTest, EveryPublicClassIsCreatedByItsScript) {
  // Each row is a public definition that a lookup by package and name must reach. A new public
  // class of these packages needs its own row, since nothing here compares the list with the
  // block.
  const struct {
    const char *package, *name;
  } rows[] = {
      {"plumo.filesystem", "StorageVolume"},
      {"plumo.filesystem", "FileMode"},
      {"plumo.filesystem", "StorageVolumeInfo"},
      {"plumo.filesystem", "FileStream"},
      {"plumo.filesystem", "File"},
      {"plumo.desktop", "ClipboardFormats"},
      {"plumo.desktop", "ClipboardTransferMode"},
      {"plumo.desktop", "Clipboard"},
      {"plumo.desktop", "IFilePromise"},
      {"plumo.desktop", "NativeDragOptions"},
      {"plumo.desktop", "NativeDragActions"},
      {"plumo.desktop", "NativeDragManager"},
      {"plumo.desktop", "SystemIdleMode"},
      {"plumo.desktop", "InvokeEventReason"},
      {"plumo.desktop", "Updater"},
      {"plumo.desktop", "NotificationType"},
      {"plumo.desktop", "NativeProcessStartupInfo"},
      {"plumo.desktop", "NativeApplication"},
      {"plumo.desktop", "Icon"},
      {"plumo.desktop", "NativeProcess"},
      {"plumo.desktop", "InteractiveIcon"},
      {"plumo.desktop", "DockIcon"},
      {"plumo.desktop", "NativeWindowIcon"},
      {"plumo.desktop", "SystemTrayIcon"},
      {"plumo.html", "HTMLPDFCapability"},
      {"plumo.html", "HTMLSWFCapability"},
      {"plumo.html", "HTMLHost"},
      {"plumo.html", "HTMLHistoryItem"},
      {"plumo.html", "HTMLWindowCreateOptions"},
      {"plumo.html", "HTMLLoader"},
      {"plumo.data", "EncryptedLocalStore"},
      {"plumo.data", "SQLMode"},
      {"plumo.data", "SQLColumnNameStyle"},
      {"plumo.data", "SQLResult"},
      {"plumo.data", "SQLTransactionLockType"},
      {"plumo.data", "SQLCollationType"},
      {"plumo.data", "SQLSchema"},
      {"plumo.data", "SQLSchemaResult"},
      {"plumo.data", "SQLColumnSchema"},
      {"plumo.data", "SQLIndexSchema"},
      {"plumo.data", "SQLTableSchema"},
      {"plumo.data", "SQLTriggerSchema"},
      {"plumo.data", "SQLConnection"},
      {"plumo.data", "SQLStatement"},
      {"plumo.data", "SQLViewSchema"},
  };
  // A class that is not found ends the whole test, because the next check goes through its
  // pointer. A class without bindings is only recorded, and the remaining rows still run.
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.name);
    // On failure the message adds what lookUp reports for the same name and the console output so
    // far, which is where an error raised while a script ran can show up.
    ASSERT_NE(c, nullptr) << r.name << ": " << lookUp(r.package, r.name) << "\n" << console.out;
    // The instance side is asked for its bindings here. The class object itself existing says only
    // that its script created it, so this adds a check on what its instances are built from.
    EXPECT_NE(c->instanceVTable()->traits->getTraitsBindings(), nullptr) << r.name;
  }
  // The wrapper is internal to plumo.desktop: no public name reaches it.
  EXPECT_EQ(scriptOf("plumo.desktop", "FilePromiseWrapper"), nullptr);
}

// The name in a row is used to look the class up, and the number to read its constructor. File has
// two rows since native code may write either letter for a String, and both must fit the same
// parameter.
TEST_F(DesktopDeclarationsTest, ConstructorsTakeTheSignaturesNativeCodeUses) {
  const struct {
    const char *package, *name;
    uint32_t cls;
    const char* signature;
  } rows[] = {
      {"plumo.filesystem", "File", p::cls::File, "S"},
      {"plumo.filesystem", "File", p::cls::File, "s"},
      {"plumo.data", "SQLResult", p::cls::SQLResult, "anbn"},
      {"plumo.data", "SQLSchemaResult", p::cls::SQLSchemaResult, "aaaa"},
      {"plumo.data", "SQLTableSchema", p::cls::SQLTableSchema, "Saaa"},
      {"plumo.data", "SQLViewSchema", p::cls::SQLViewSchema, "Saaa"},
      {"plumo.data", "SQLIndexSchema", p::cls::SQLIndexSchema, "Saaa"},
      {"plumo.data", "SQLTriggerSchema", p::cls::SQLTriggerSchema, "Saaa"},
      {"plumo.data", "SQLColumnSchema", p::cls::SQLColumnSchema, "sbbbss"},
  };
  for (const auto& r : rows) {
    // The class is looked up before its constructor signature is read, so the declaration is
    // examined after its script has had the chance to run. The pointer is needed for nothing else.
    ASSERT_NE(classNamed(r.package, r.name), nullptr) << r.name << "\n" << console.out;
    // A mismatch shows the text from signatureMismatch next to the expected "", so the failing
    // parameter and its declared type can be read straight from the test output.
    EXPECT_EQ(signatureMismatch(r.cls, r.signature), "") << r.name << " \"" << r.signature << "\"";
  }
  // The runtime's own construction of File passes the path alone.
  EXPECT_EQ(signatureMismatch(p::cls::File, "SS"), "takes 0 to 1 arguments");
}

// Names native code and the runtime reach by name, each in its namespace
// and of its kind.
TEST_F(DesktopDeclarationsTest, NamesNativeCodeReachesResolveInTheirNamespaces) {
  // A name can exist on the class object, on its instances, or on both with different meanings, so
  // each row says which side to search.
  enum Side { kClassSide, kInstanceSide };
  // The name field is the number of a multiname in the pool, and local is the text it must turn
  // out to have. A null package marks a class that a public lookup cannot reach, for which that
  // step is left out.
  const struct {
    const char *package, *definition;
    uint32_t cls;
    Side side;
    uint32_t name;
    const char* local;
    NamespaceKind ns;
    BindingKind kind;
  } rows[] = {
      // _createSingleton stores the application object here.
      {"plumo.desktop", "NativeApplication", p::cls::NativeApplication, kClassSide,
       p::mn::NativeApplication_static__instance, "_instance", kPrivateNamespace, kBindVar},
      // The runtime delivers invocations through the override.
      {"plumo.desktop", "NativeApplication", p::cls::NativeApplication, kInstanceSide,
       p::mn::NativeApplication_dispatchEvent, "dispatchEvent", kPublicNamespace, kBindMethod},
      // The open modes FileStream's class object reads.
      {"plumo.filesystem", "FileMode", p::cls::FileMode, kClassSide, p::mn::FileMode_static_READ, "READ",
       kPublicNamespace, kBindConst},
      {"plumo.filesystem", "FileMode", p::cls::FileMode, kClassSide, p::mn::FileMode_static_WRITE, "WRITE",
       kPublicNamespace, kBindConst},
      {"plumo.filesystem", "FileMode", p::cls::FileMode, kClassSide, p::mn::FileMode_static_UPDATE, "UPDATE",
       kPublicNamespace, kBindConst},
      {"plumo.filesystem", "FileMode", p::cls::FileMode, kClassSide, p::mn::FileMode_static_APPEND, "APPEND",
       kPublicNamespace, kBindConst},
      // The open natives and the column-name-style getter.
      {"plumo.data", "SQLMode", p::cls::SQLMode, kClassSide, p::mn::SQLMode_static_CREATE, "CREATE",
       kPublicNamespace, kBindConst},
      {"plumo.data", "SQLMode", p::cls::SQLMode, kClassSide, p::mn::SQLMode_static_UPDATE, "UPDATE",
       kPublicNamespace, kBindConst},
      {"plumo.data", "SQLMode", p::cls::SQLMode, kClassSide, p::mn::SQLMode_static_READ, "READ",
       kPublicNamespace, kBindConst},
      {"plumo.data", "SQLColumnNameStyle", p::cls::SQLColumnNameStyle, kClassSide,
       p::mn::SQLColumnNameStyle_static_DEFAULT, "DEFAULT", kPublicNamespace, kBindConst},
      {"plumo.data", "SQLColumnNameStyle", p::cls::SQLColumnNameStyle, kClassSide,
       p::mn::SQLColumnNameStyle_static_SHORT, "SHORT", kPublicNamespace, kBindConst},
      {"plumo.data", "SQLColumnNameStyle", p::cls::SQLColumnNameStyle, kClassSide,
       p::mn::SQLColumnNameStyle_static_LONG, "LONG", kPublicNamespace, kBindConst},
      // Prefixes the clipboard's natives and bodies share inside the package.
      {"plumo.desktop", "ClipboardFormats", p::cls::ClipboardFormats, kClassSide,
       p::mn::ClipboardFormats_static_REFERENCE_PREFIX, "REFERENCE_PREFIX", kPackageInternalNamespace,
       kBindConst},
      {"plumo.desktop", "ClipboardFormats", p::cls::ClipboardFormats, kClassSide,
       p::mn::ClipboardFormats_static_SERIALIZATION_PREFIX, "SERIALIZATION_PREFIX", kPackageInternalNamespace,
       kBindConst},
      // The file's native part through its private natives.
      {"plumo.filesystem", "File", p::cls::File, kClassSide, p::mn::File_static__getNativePathFor,
       "_getNativePathFor", kPrivateNamespace, kBindMethod},
      {"plumo.filesystem", "File", p::cls::File, kClassSide, p::mn::File_static__checkUpdateFor,
       "_checkUpdateFor", kPrivateNamespace, kBindMethod},
      {"plumo.filesystem", "File", p::cls::File, kInstanceSide, p::mn::File__setFileInfo, "_setFileInfo",
       kPrivateNamespace, kBindMethod},
      // The wrapper's closures come from its private methods.
      {nullptr, "FilePromiseWrapper", p::cls::FilePromiseWrapper, kInstanceSide,
       p::mn::FilePromiseWrapper_nativeInitMethodClosures, "nativeInitMethodClosures", kPrivateNamespace,
       kBindMethod},
      {nullptr, "FilePromiseWrapper", p::cls::FilePromiseWrapper, kInstanceSide,
       p::mn::FilePromiseWrapper_relativePath, "relativePath", kPrivateNamespace, kBindMethod},
      {nullptr, "FilePromiseWrapper", p::cls::FilePromiseWrapper, kInstanceSide,
       p::mn::FilePromiseWrapper_get_filePromise, "filePromise", kPublicNamespace, kBindGet},
  };
  for (const auto& r : rows) {
    // FilePromiseWrapper is internal to its package: no public lookup
    // reaches it, and its traits are read as parsed.
    if (r.package) {
      // lookUp answers with an empty text when the definition is found and with a description
      // otherwise, so comparing with "" both stops the test and tells why.
      ASSERT_EQ(lookUp(r.package, r.definition), "") << r.definition;
    }
    Multiname name;
    // The generated number is turned back into a full name, namespace included. This is the same
    // identity native code uses when it reaches the member, so the search below is made with it
    // and not with a name built from text.
    pool->parseMultiname(r.name, name);
    // The kind of the namespace is read through this pointer two lines further on, so a name
    // without a single namespace has to stop the test here.
    ASSERT_NE(name.namespaceOrNull(), nullptr) << r.local;
    // Checks that the number still denotes the expected identifier. Without this, a number that
    // had moved to another member of the same kind and namespace kind could satisfy all the other
    // checks.
    EXPECT_EQ(text(name.name()), r.local);
    EXPECT_EQ(name.namespaceOrNull()->kind(), r.ns) << r.local;
    Traits* side = r.side == kClassSide ? pool->classes[r.cls] : pool->classes[r.cls]->itraits;
    // The search uses name and namespace together. A private member is found only under its own
    // private namespace, so a public member with the same local name would not stand in for it.
    const Binding b = side->getTraitsBindings()->findBinding(name);
    // The kind must match exactly: filePromise is expected as kBindGet, so giving it a setter as
    // well would turn it into a get-set pair and fail this row.
    EXPECT_EQ(bindingKind(b), r.kind) << r.definition << "." << r.local;
  }
}

// The constants hold the Parts' values once their scripts ran, private and
// package-internal ones too (read by slot).
TEST_F(DesktopDeclarationsTest, ConstantsHoldTheirValuesAfterTheScriptsRan) {
  // A row names its constant in one of two ways and holds its value in one of two fields. With a
  // null name the slot is used; with a null text the number is compared. STATUS_OK, for instance,
  // has null text and is checked as the number 0, not skipped.
  const struct {
    const char *package, *definition, *name;
    uint32_t slot;  // a static slot, when name is null
    const char* text;
    double number;
  } rows[] = {
      {"plumo.filesystem", "FileMode", "READ", 0, "read", 0},
      {"plumo.filesystem", "FileMode", "WRITE", 0, "write", 0},
      {"plumo.filesystem", "FileMode", "UPDATE", 0, "update", 0},
      {"plumo.filesystem", "FileMode", "APPEND", 0, "append", 0},
      {"plumo.desktop", "ClipboardFormats", nullptr, p::slot::ClipboardFormats_static_PLUMO_PREFIX,
       "plumo:", 0},
      {"plumo.desktop", "ClipboardFormats", nullptr, p::slot::ClipboardFormats_static_NIMBO_PREFIX,
       "nimbo:", 0},
      {"plumo.desktop", "ClipboardFormats", nullptr, p::slot::ClipboardFormats_static_REFERENCE_PREFIX,
       "nimbo:reference:", 0},
      {"plumo.desktop", "ClipboardFormats", nullptr, p::slot::ClipboardFormats_static_SERIALIZATION_PREFIX,
       "nimbo:serialization:", 0},
      {"plumo.desktop", "ClipboardFormats", "TEXT_FORMAT", 0, "nimbo:text", 0},
      {"plumo.desktop", "ClipboardFormats", "HTML_FORMAT", 0, "nimbo:html", 0},
      {"plumo.desktop", "ClipboardFormats", "RICH_TEXT_FORMAT", 0, "nimbo:rtf", 0},
      {"plumo.desktop", "ClipboardFormats", "URL_FORMAT", 0, "nimbo:url", 0},
      {"plumo.desktop", "ClipboardFormats", "FILE_LIST_FORMAT", 0, "nimbo:file list", 0},
      {"plumo.desktop", "ClipboardFormats", "BITMAP_FORMAT", 0, "nimbo:bitmap", 0},
      {"plumo.desktop", "ClipboardFormats", "FILE_PROMISE_LIST_FORMAT", 0, "nimbo:file promise list", 0},
      {"plumo.desktop", "ClipboardTransferMode", "ORIGINAL_PREFERRED", 0, "originalPreferred", 0},
      {"plumo.desktop", "ClipboardTransferMode", "ORIGINAL_ONLY", 0, "originalOnly", 0},
      {"plumo.desktop", "ClipboardTransferMode", "CLONE_PREFERRED", 0, "clonePreferred", 0},
      {"plumo.desktop", "ClipboardTransferMode", "CLONE_ONLY", 0, "cloneOnly", 0},
      {"plumo.desktop", "Clipboard", nullptr, p::slot::Clipboard_static_LIFETIME_ERROR,
       "Attempt to access a dead clipboard", 0},
      {"plumo.desktop", "Clipboard", nullptr, p::slot::Clipboard_static_READ_ACCESS_ERROR,
       "Reading from clipboard not permitted in this context", 0},
      {"plumo.desktop", "Clipboard", nullptr, p::slot::Clipboard_static_WRITE_ACCESS_ERROR,
       "Writing to clipboard not permitted in this context", 0},
      {"plumo.desktop", "NativeDragActions", "COPY", 0, "copy", 0},
      {"plumo.desktop", "NativeDragActions", "MOVE", 0, "move", 0},
      {"plumo.desktop", "NativeDragActions", "LINK", 0, "link", 0},
      {"plumo.desktop", "NativeDragActions", "NONE", 0, "none", 0},
      {"plumo.html", "HTMLPDFCapability", "STATUS_OK", 0, nullptr, 0},
      {"plumo.html", "HTMLPDFCapability", "ERROR_INSTALLED_READER_NOT_FOUND", 0, nullptr, 3201},
      {"plumo.html", "HTMLPDFCapability", "ERROR_INSTALLED_READER_TOO_OLD", 0, nullptr, 3202},
      {"plumo.html", "HTMLPDFCapability", "ERROR_PREFERRED_READER_TOO_OLD", 0, nullptr, 3203},
      {"plumo.html", "HTMLPDFCapability", "ERROR_CANNOT_LOAD_READER", 0, nullptr, 3204},
      {"plumo.html", "HTMLSWFCapability", "STATUS_OK", 0, nullptr, 0},
      {"plumo.html", "HTMLSWFCapability", "ERROR_INSTALLED_PLAYER_NOT_FOUND", 0, nullptr, 3221},
      {"plumo.html", "HTMLSWFCapability", "ERROR_INSTALLED_PLAYER_TOO_OLD", 0, nullptr, 3222},
      {"plumo.desktop", "SystemIdleMode", "NORMAL", 0, "normal", 0},
      {"plumo.desktop", "SystemIdleMode", "KEEP_AWAKE", 0, "keepAwake", 0},
      {"plumo.desktop", "InvokeEventReason", "LOGIN", 0, "login", 0},
      {"plumo.desktop", "InvokeEventReason", "STANDARD", 0, "standard", 0},
      {"plumo.desktop", "NotificationType", "INFORMATIONAL", 0, "informational", 0},
      {"plumo.desktop", "NotificationType", "CRITICAL", 0, "critical", 0},
      {"plumo.desktop", "SystemTrayIcon", "MAX_TIP_LENGTH", 0, nullptr, 63},
      {"plumo.desktop", "NativeApplication", nullptr, p::slot::NativeApplication_static_kInvalidParamError,
       nullptr, 2004},
      {"plumo.data", "SQLMode", "CREATE", 0, "create", 0},
      {"plumo.data", "SQLMode", "READ", 0, "read", 0},
      {"plumo.data", "SQLMode", "UPDATE", 0, "update", 0},
      {"plumo.data", "SQLColumnNameStyle", "DEFAULT", 0, "default", 0},
      {"plumo.data", "SQLColumnNameStyle", "LONG", 0, "long", 0},
      {"plumo.data", "SQLColumnNameStyle", "SHORT", 0, "short", 0},
      {"plumo.data", "SQLTransactionLockType", "DEFERRED", 0, "deferred", 0},
      {"plumo.data", "SQLTransactionLockType", "EXCLUSIVE", 0, "exclusive", 0},
      {"plumo.data", "SQLTransactionLockType", "IMMEDIATE", 0, "immediate", 0},
      {"plumo.data", "SQLCollationType", "BINARY", 0, "binary", 0},
      {"plumo.data", "SQLCollationType", "NO_CASE", 0, "noCase", 0},
      {"plumo.data", "SQLConnection", nullptr, p::slot::SQLConnection_static_SAVEPOINT_PREFIX, "$nimbo_sp$",
       0},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kInvalidCallError, nullptr, 2037},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kNullPointerError, nullptr, 2007},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kInvalidParamError, nullptr, 2004},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFileBadPathName, nullptr, 3000},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFileAccessDenied, nullptr, 3001},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFileDoesNotExist, nullptr, 3003},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFilePermissionUpload, nullptr, 1},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFilePermissionProgrammatic, nullptr, 8},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFilePermissionLocalStore, nullptr, 16},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFilePermissionTemp, nullptr, 32},
      {"plumo.filesystem", "File", nullptr, p::slot::File_static_kFilePermissionAppResource, nullptr, 64},
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.definition);
    ASSERT_NE(c, nullptr) << r.definition << "\n" << console.out;
    // Public constants are read by name, as script would. The others cannot be reached by a public
    // name and are read by slot; slot ids start at 1 while getSlotAtom counts from 0, so slot 1 is
    // read at index 0.
    const Atom v = r.name ? get(c->asAtom(), r.name) : c->getSlotAtom(r.slot - 1);
    // For a constant read by slot the label falls back to the slot number, because such a row
    // holds no name to print.
    const std::string what = std::string(r.definition) + "." + (r.name ? r.name : std::to_string(r.slot));
    // The text field alone chooses the comparison. In a row with text the number 0 is just a
    // filler and is not looked at.
    if (r.text) EXPECT_EQ(textOf(v), r.text) << what;
    else EXPECT_EQ(atomToNumber(v), r.number) << what;
  }
  // Constant texts are Strings, numbers are not (MAX_TIP_LENGTH is a Number).
  EXPECT_TRUE(atomIsString(get(classNamed("plumo.data", "SQLMode")->asAtom(), "CREATE")));
  // The loop above compares values after converting them, so it cannot tell a number from a String
  // that converts to it. These two checks look at the kind of the stored value itself.
  EXPECT_FALSE(atomIsString(get(classNamed("plumo.desktop", "SystemTrayIcon")->asAtom(), "MAX_TIP_LENGTH")));
}

// The native members of each class of the group: names of the natives'
// table begin with the class's C++ name and an underscore.
uint32_t nativesOf(std::string_view cls) {
  // The count is taken from the generated table of native methods alone, so it needs neither a
  // running player nor any loaded class.
  uint32_t n = 0;
  for (const auto& native : p::kNativeMethodNames) {
    const std::string_view name = native.cppName;
    // The name must be longer than the class name, which keeps the index cls.size() in range. The
    // underscore then separates classes that share a beginning: for "File", index 4 of
    // "FileStream_open" is 'S' and it is not counted, while "File__setFileInfo" has '_' there and
    // is.
    if (name.size() > cls.size() && name.substr(0, cls.size()) == cls && name[cls.size()] == '_') ++n;
  }
  return n;
}

// Compares the whole C++ name, class part included, so "bounce" alone is not found while
// "DockIcon_bounce" is. The search is linear, which is enough for the few names the test asks
// about.
bool isNative(std::string_view name) {
  for (const auto& native : p::kNativeMethodNames)
    if (native.cppName == name) return true;
  return false;
}

// This is a plain TEST without the fixture, since it reads nothing but the static table. It
// therefore still gives a result when the block cannot be loaded.
TEST(DesktopNatives, EachClassHasTheNativeMembersOfItsParts) {
  // The rows with 0 are checks too: a class written in script that gains a native method fails its
  // row until the count is raised on purpose.
  const struct {
    const char* cls;
    uint32_t natives;
  } rows[] = {
      {"File", 51},  // with the write check _checkUpdateFor of the file natives
      {"FileStream", 39},
      {"Clipboard", 29},
      {"FilePromiseWrapper", 6},
      {"NativeApplication", 40},
      {"DockIcon", 7},
      {"NativeWindowIcon", 4},
      {"SystemTrayIcon", 8},
      {"SQLConnection", 30},
      {"SQLStatement", 11},
      // Written entirely in ActionScript.
      {"StorageVolume", 0},
      {"StorageVolumeInfo", 0},
      {"FileMode", 0},
      {"ClipboardFormats", 0},
      {"ClipboardTransferMode", 0},
      {"IFilePromise", 0},
      {"NativeDragOptions", 0},
      {"NativeDragActions", 0},
      {"NativeDragManager", 0},
      {"HTMLLoader", 0},
      {"HTMLHost", 0},
      {"HTMLHistoryItem", 0},
      {"HTMLWindowCreateOptions", 0},
      {"Icon", 0},
      {"InteractiveIcon", 0},
      {"NotificationType", 0},
      {"NativeProcess", 0},
      {"NativeProcessStartupInfo", 0},
      {"Updater", 0},
      {"EncryptedLocalStore", 0},
      {"SQLResult", 0},
      {"SQLSchema", 0},
      {"SQLTableSchema", 0},
      {"SQLSchemaResult", 0},
      {"SQLColumnSchema", 0},
  };
  uint32_t total = 0;
  for (const auto& r : rows) {
    EXPECT_EQ(nativesOf(r.cls), r.natives) << r.cls;
    // The sum is built from the expected numbers, not the counted ones. The check on 225 thus
    // guards the table above: 51 + 39 + 29 + 6 + 40 + 7 + 4 + 8 + 30 + 11. Changing or dropping a
    // row with natives means changing the total as well.
    total += r.natives;
  }
  EXPECT_EQ(total, 225u);
  // Members bound to direct thunks are natives of their classes.
  for (std::string_view name :
       {"FilePromiseWrapper_nativeInitMethodClosures", "NativeApplication__menuPerformKeyEquivalent",
        "NativeApplication_exit", "SQLConnection_internalAttach", "SQLConnection_internalLoadSchema",
        "SQLConnection_internalOpen", "SQLConnection_internalOpenAsync", "SQLStatement_internalExecute",
        "File__setFileInfo", "DockIcon_bounce"})
    EXPECT_TRUE(isNative(name)) << name;
}

}  // namespace
}  // namespace velmora::test
