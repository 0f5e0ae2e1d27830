// AvmCore: the virtual machine's root object, one per runtime. It is a root
// of its collector (its whole memory is scanned), so the collected pointers
// it holds stay alive without write barriers; its counted members are stored
// with counted assignment.
//
// It owns the intern tables of strings and namespaces (held weakly: the
// tables live in C memory that marking never reads, each entry holds one
// count, and the before-sweep purge drops what marking did not reach), the
// constant strings, the one-unit strings, the NaN atom, the public
// namespace and the public namespace of each API version, the chains of
// running frames, the console writer, the live-pool list, the API tables and
// the virtual operations that an embedding overrides.
//
// Invariants: while a core exists, its one-unit and empty strings are the
// only strings of those texts that string creation returns, and one text
// has at most one interned String. Nothing of a core lives in process-wide
// state, so cores may follow one another in one process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/collector/GCCallback.h"
#include "gc/roots/GCRoot.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/values/Atom.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceInternTable.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/StringInternTable.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class String;
class ExceptionFrame;
class Exception;
class CallStackEntry;
class MethodFrameRecord;
class NamespaceSet;
class QCache;
class Debugger;
class Profiler;
class Sampler;
class PoolObject;
class Domain;
class Toplevel;
class AbcEnv;
class MethodEnv;
class MethodInfo;
class Traits;
class VTable;
class StackTrace;
struct AotAbcDescriptor;
struct AotNativeMethodEntry;
struct AotNativeClassEntry;

// The builtin block as the embedding hands it to the core: its descriptor
// (byte code and compiled code) and its native tables, each ended by the
// entry of id -1, with the number of native-method and native-class slots.
struct BuiltinBlockTables {
  const AotAbcDescriptor* descriptor = nullptr;
  const AotNativeMethodEntry* nativeMethods = nullptr;
  const AotNativeClassEntry* nativeClasses = nullptr;
  uint32_t methodCount = 0;
  uint32_t classCount = 0;
};

// The constant strings of the core, in member order: each entry gives the
// member of CoreString and the text of the string.
#define VM_CORE_STRINGS(CORE_STRING)                   \
  CORE_STRING(kConstructorString, "constructor")       \
  CORE_STRING(kEmptyStringId, "")                      \
  CORE_STRING(kTrueString, "true")                     \
  CORE_STRING(kFalseString, "false")                   \
  CORE_STRING(kUndefinedString, "undefined")           \
  CORE_STRING(kNullStringId, "null")                   \
  CORE_STRING(kToStringString, "toString")             \
  CORE_STRING(kToLocaleStringString, "toLocaleString") \
  CORE_STRING(kValueOfString, "valueOf")               \
  CORE_STRING(kLengthString, "length")                 \
  CORE_STRING(kObjectString, "object")                 \
  CORE_STRING(kFunctionString, "function")             \
  CORE_STRING(kXmlString, "xml")                       \
  CORE_STRING(kBooleanString, "boolean")               \
  CORE_STRING(kNumberString, "number")                 \
  CORE_STRING(kStringString, "string")                 \
  CORE_STRING(kUriString, "uri")                       \
  CORE_STRING(kPrefixString, "prefix")                 \
  CORE_STRING(kGlobalString, "global")                 \
  CORE_STRING(kCalleeString, "callee")                 \
  CORE_STRING(kNeedsDxnsString, "NeedsDxns")           \
  CORE_STRING(kAsteriskString, "*")                    \
  CORE_STRING(kVersionString, "Version")               \
  CORE_STRING(kAnonymousString, "<anonymous>") /* static, not interned */

enum CoreString : uint32_t {
#define VM_CORE_STRING_MEMBER(member, text) member,
  VM_CORE_STRINGS(VM_CORE_STRING_MEMBER)
#undef VM_CORE_STRING_MEMBER
      kCoreStringCount,
};

class AvmCore : public gc::GCRoot {
 public:
  // The collector callback: its sweep events go to the core's before- and
  // after-sweep operations while its core pointer is set.
  class GCInterface final : public gc::GCCallback {
   public:
    explicit GCInterface(gc::GC* gc) : gc::GCCallback(gc) {}
    void beforeSweep() override;
    void abort() noexcept override;
    void afterSweep() override;

    AvmCore* core = nullptr;
  };

  // One registered pool: a root of its own that keeps the pool's weak
  // reference alive (the pool itself is not held).
  class LivePoolNode final : public gc::GCRoot {
   public:
    explicit LivePoolNode(gc::GC* gc) : gc::GCRoot(gc) {}
    LivePoolNode* next = nullptr;
    gc::GCWeakRef* pool = nullptr;
  };

  // Made with new (the root range is the core's own fixed-allocator block)
  // by a thread inside the collector.
  explicit AvmCore(gc::GC* gc);
  ~AvmCore() override;

  // The core of a collector, or null.
  static AvmCore* fromGC(gc::GC* gc);

  gc::GC* gc() const { return m_gc; }
  PrintWriter& console() { return m_console; }
  void setConsoleStream(OutputStream* stream) { m_console.setOutputStream(stream); }

  // ---- constant strings ----
  // Null until made during construction.
  String* constant(CoreString id) const { return m_constants[id]; }
  String* emptyString() const { return m_constants[kEmptyStringId]; }
  String* nullString() const { return m_constants[kNullStringId]; }
  String* undefinedString() const { return m_constants[kUndefinedString]; }
  // "false" for index 0, "true" for 1 (a boolean atom shifted right by 3).
  String* booleanString(uint32_t index) const { return m_booleanStrings[index & 1]; }
  String* cachedChar(uint32_t unit) const { return unit < 128 ? m_cachedChars[unit] : nullptr; }
  Atom nanAtom() const { return m_nanAtom; }
  Namespace* publicNamespace() const { return m_publicNamespace; }

  // ---- virtual operations of the embedding ----
  virtual Debugger* createDebugger(int32_t argument) {
    (void)argument;
    return nullptr;
  }
  virtual Profiler* createProfiler() { return nullptr; }
  // A new sampler of this core (from the fixed allocator); it makes itself
  // the core's sampler.
  virtual Sampler* createSampler();
  // Run by the collector after marking and before sweeping, and after it.
  virtual void beforeSweep();
  virtual void afterSweep() {}
  // Called when the first exception frame is linked on an empty chain
  // (control enters the machine from outside).
  virtual void enteringHook() {}
  // A new Toplevel over the builtin block's environment (null before the
  // block is loaded); installs the top level's hooks (Toplevel.cpp).
  virtual Toplevel* createToplevel(AbcEnv* abcEnv);
  // The API mask when no running non-builtin code decides.
  virtual uint32_t defaultApiVersion() = 0;
  // The pending interrupt's handler, with the reason that was requested.
  virtual void interrupt(MethodEnv* env, int32_t reason) = 0;
  virtual void stackOverflow(MethodEnv* env) = 0;
  // "Error #" and the id; while a debugger exists, followed by ": " and the
  // id's template from the message table when it has one (ErrorFormat.cpp).
  virtual String* formatErrorMessage(int32_t id);
  // The index of the message language bank (a negative value becomes 0).
  virtual int32_t messageLanguage();

  // What the machine reaches that is not its own code: each of the core's
  // seams that holds something other than what the machine itself sets up
  // (a stand-in left by a test). Empty once every path is the real code.
  std::vector<std::string> standIns() const;

  // ---- atoms (the conversions are in AtomConversions.h) ----
  Atom intToAtom(int32_t value);
  Atom uintToAtom(uint32_t value);
  Atom doubleToAtom(double value);
  // A boxed double (tag 7) in a new 8-byte pointer-free cell.
  Atom allocDouble(double value);
  // A new string of the decimal text.
  String* intToString(int32_t value);

  // ---- message arguments (ErrorFormat.cpp) ----
  // "null", an object's debug name, a string in double quotes, else the
  // string conversion.
  String* formatAtom(Atom atom);
  // "*" without traits; "class " before the instance side of a class
  // object's traits; the namespace URI and "." when not empty; the name.
  String* formatTraitsName(Traits* traits);

  // ---- string creation ----
  // Null when strict and the text is malformed.
  [[nodiscard]] String* newStringFromUtf8WithLength(std::string_view text, bool strict = false);
  // Null text: the empty string.
  String* newStringFromUtf8Z(const char* text);
  [[nodiscard]] String* newStringFromUtf16(std::u16string_view units, bool strict = false);
  // Units in native order when the flag is set, else byte-swapped first; no
  // units: the empty string.
  [[nodiscard]] String* newStringFromUtf16WithByteOrder(bool nativeOrder, std::u16string_view units,
                                                        bool strict = false);
  String* newStringFromLatin1(std::string_view text);
  // A static string over the caller's text, which must outlive it.
  String* newConstantCString(const char* text);
  // A null operand counts as "null"; an empty left gives right itself.
  String* concatOrNull(String* left, String* right);
  [[nodiscard]] static bool stringToArrayIndex(String* string, uint32_t& index);

  // ---- interning ----
  String* internLatin1(std::string_view text);
  String* internUtf16(std::u16string_view units);
  // Null when strict and the text is malformed.
  [[nodiscard]] String* internUtf8(std::string_view text, bool strict = false);
  // The interned string of the UTF-8 text, or null; never inserts.
  [[nodiscard]] String* findInternedUtf8(std::string_view text);
  // The interned string of the Latin-1 text or of the units, or null; never
  // inserts.
  [[nodiscard]] String* findInternedLatin1(std::string_view text);
  [[nodiscard]] String* findInternedUtf16(std::u16string_view units);
  String* internString(String* string);
  String* internStringAtom(Atom atom) { return internString(static_cast<String*>(atomPtr(atom))); }
  String* internAtomString(Atom atom);
  String* internIntString(int32_t value);
  String* internUintString(uint32_t value);
  // Interns the caller's NUL-terminated text without copying; it must live
  // as long as the core.
  String* internConstantCString(const char* text);
  // A string ending in a version marker (U+E000..U+F8FF) interned without
  // it; any other string unchanged and not interned.
  String* internWithoutVersionMarker(String* string);
  uint32_t findInternSlot(const String* string) { return m_strings.findSlot(string).slot; }
  const StringInternTable& stringTable() const { return m_strings; }
  const NamespaceInternTable& namespaceTable() const { return m_namespaces; }

  // ---- namespaces ----
  Namespace* internNamespace(Namespace* ns);
  Namespace* newNamespace(String* uri, NamespaceKind kind = kPublicNamespace, uint32_t apiMask = 0);
  // The namespace of the same URI for an API version, interned; a namespace
  // that is not public or not versioned is returned unchanged.
  Namespace* versionedNamespace(Namespace* ns, uint32_t apiMask);
  // The namespace a definition made under ns is registered with: the same
  // URI, its mask widened to every version that sees the definition
  // (ApiVersions::compatibleMask); an unversioned namespace unchanged.
  Namespace* compatibleNamespace(Namespace* ns);
  // A namespace gives its prefix and URI, a QName object that names a URI
  // that URI (the prefix undefined), any other value its text as URI.
  Namespace* newNamespaceFromAtom(Atom uri, NamespaceKind kind = kPublicNamespace);
  // The URI as newNamespaceFromAtom reads it. Null when the URI is empty
  // and the prefix is a non-empty text.
  Namespace* newNamespaceFromPrefix(Atom prefix, Atom uri, NamespaceKind kind = kPublicNamespace);
  // Whether a public namespace of the URI carries an API mask (see
  // ApiVersions.h); no URI is versioned before the API information is set.
  bool isVersionedUri(const String* uri) const { return m_api.isVersionedUri(uri); }

  // ---- API versions (the tables and walks are in ApiVersions.h) ----
  // Set once by the embedding; the tables must outlive the core. Makes the
  // public namespace of every version.
  void setApiInfo(int32_t firstVersion, uint32_t versionCount, uint32_t uriCount, const char* const* uris,
                  const uint32_t* compatibilityMasks);
  const ApiVersions& apiVersions() const { return m_api; }
  // How the walks below read frames and pools; a test puts fakes in.
  ApiVersionHooks apiVersionHooks = kDefaultApiVersionHooks;
  uint32_t activeApiMask() const { return m_api.activeMask(); }
  uint32_t apiVersionToMask(int32_t version) const { return m_api.versionToMask(version); }
  // A pool's own API mask; without a pool, the caller's.
  uint32_t apiOf(const PoolObject* pool);
  // The API versions in use: the masks of every pool made, joined.
  uint32_t apiVersionsInUse() const { return m_apiVersionsInUse; }
  void addApiVersionInUse(uint32_t api) { m_apiVersionsInUse |= api; }
  // The API mask of the innermost running non-builtin code, else the
  // default API version.
  uint32_t callerApiMask();
  // The public namespaces by version (entry k has API mask 1 << k), null
  // before the API information is set.
  NamespaceSet* publicNamespaces() const { return m_publicNamespaces; }
  // The public namespace of a mask's version: entry k for a mask of exactly
  // bit k, entry 0 for any other mask; the unversioned public namespace
  // while there are no entries.
  Namespace* publicNamespaceForMask(uint32_t mask) const;
  Namespace* defaultPublicNamespace() const { return publicNamespaceForMask(activeApiMask()); }
  Namespace* publicNamespaceOf(const PoolObject* pool) { return publicNamespaceForMask(apiOf(pool)); }
  Namespace* callerPublicNamespace() { return publicNamespaceForMask(callerApiMask()); }
  // The code context of the innermost running non-builtin code (a
  // code-context record wins at once), or null.
  CodeContext* currentCodeContext() const;

  // ---- pools ----
  // Registers a pool for the dead-pool purge; returns its weak reference.
  gc::GCWeakRef* addLivePool(PoolObject* pool);
  LivePoolNode* livePools() const { return m_livePools; }
  // Makes the debugger and profiler, the builtin domain, and parses the
  // builtin block into it: every method and every class and script
  // initializer of the builtin pool is marked builtin. Once, after
  // construction; the tables must outlive the core.
  // Without a descriptor only the debugger, profiler and builtin domain
  // are made (cores of tests that need no builtin block).
  void initBuiltinPool(const BuiltinBlockTables& tables, int32_t debuggerArgument = 0);
  void initBuiltinPool(int32_t debuggerArgument) { initBuiltinPool(BuiltinBlockTables{}, debuggerArgument); }
  PoolObject* builtinPool() const { return m_builtinPool; }
  Domain* builtinDomain() const { return m_builtinDomain; }
  BuiltinTraits& builtinTraits() { return m_builtinTraits; }
  // A new, unlinked VTable with one method entry per dispatch id.
  VTable* newVTable(Traits* traits, VTable* base, Toplevel* toplevel);

  // ---- stack limit and interrupts ----
  // The effective limit follows unless an interrupt is requested.
  void setStackLimit(uintptr_t limit);
  // The lowest usable address of the calling thread's stack plus reserve.
  static uintptr_t threadStackLimit(size_t reserve);
  // Stores the reason only: a stack check with enough stack still returns
  // at once.
  void requestInterrupt(int32_t reason) { m_interruptReason.store(reason); }
  // May be called from any thread (the player's script watchdog): stores the
  // reason and makes every stack check fail, so that the next one on the
  // core's thread calls the interrupt handler.
  void raiseInterrupt(int32_t reason);
  int32_t interruptReason() const { return m_interruptReason.load(); }
  uintptr_t stackLimit() const { return m_stackLimit; }
  // Whether a native stack address is at or above both the effective limit
  // and the limit itself, so that a stack check there would return at once.
  bool stackClear(uintptr_t address) const {
    return address >= m_clearStackLimit.load(std::memory_order_relaxed);
  }
  // Returns when the stack pointer is at or above the effective limit;
  // otherwise calls the interrupt handler (when one is requested, clearing
  // it) and then, when the stack is really below the limit, the stack
  // overflow handler.
  void stackCheck(MethodEnv* env) {
    char probe;
    const uintptr_t address = reinterpret_cast<uintptr_t>(&probe);
    if (address >= m_effectiveStackLimit.load(std::memory_order_relaxed)) return;
    handleStackCheck(env, address);
  }
  // The regular-expression matcher's check: the matcher records its core
  // and environment for the calling thread before a match.
  static void setRegExpStackCheckTarget(AvmCore* core, MethodEnv* env);
  static void regExpStackCheck();
  // What a stack check does past the limit: the pending interrupt's handler
  // (clearing it), then the stack-overflow handler. The regular-expression
  // matcher calls it when it reaches its depth or heap limit.
  void handleStackLimit(MethodEnv* env);
  // Error #1023 for a native stack found below the limit (the checks of
  // compiled entries and of the recursive walks call it). Its error, like
  // the embedder's (stackOverflow), is built with the limit lowered by
  // kOverflowReserve, so that the checks of its construction pass; a check
  // that fails even so while one is built throws the message text alone,
  // whose making runs no script. An overflow's error is thus thrown once,
  // never checked into another overflow without end.
  [[noreturn]] void throwStackOverflow(Toplevel* toplevel);
  // The stack below the limit that an overflow's error is built on; the
  // limit an embedder sets must keep at least this much above the stack's
  // end.
  static constexpr uintptr_t kOverflowReserve = 32768;

  // ---- frames (linked by the exception and call-stack code) ----
  ExceptionFrame* exceptionFrame = nullptr;
  Exception* exceptionAddr = nullptr;
  CallStackEntry* callStack = nullptr;
  MethodFrameRecord* currentMethodFrame = nullptr;
  // Set from a throw to its landing: while it is set the records of the
  // compiled methods being unwound stay linked, and the landing frame puts
  // the head back once.
  bool unwindingScript = false;
  // The current call stack, innermost entry first.
  StackTrace* captureStackTrace();
  // How trace lines name methods; a test puts a fake in.
  MethodNameLookup methodNameLookup = &traceMethodName;

  // ---- state read by other parts ----
  // The compiled blocks that a movie's 24-byte stubs may name (the movie
  // blocks' descriptors, constant data of the executable), set by whoever
  // makes the core. A movie may carry several stubs, one a byte-code tag;
  // each names its block by digest, and a later block may extend the
  // classes of an earlier one. setStubDescriptor makes the list that one
  // block (none for null: no stub is accepted); addStubDescriptor appends.
  void setStubDescriptor(const AotAbcDescriptor* descriptor);
  void addStubDescriptor(const AotAbcDescriptor* descriptor);
  // The first block of the list whose digest is the one given; null when
  // none is.
  const AotAbcDescriptor* stubDescriptorFor(const uint8_t* digest) const;
  Debugger* debugger() const { return m_debugger; }
  Profiler* profiler() const { return m_profiler; }
  Sampler* sampler() const { return m_sampler; }
  // A sampler hooks itself in when made and out when destroyed.
  void setSampler(Sampler* sampler) { m_sampler = sampler; }
  // Takes the sampler's due sample: the call-stack paths call it, so a
  // sample shows where the program was. Without a sampler it costs one test.
  void samplePoint() {
    if (m_sampler) [[unlikely]]
      takeDueSample();
  }
  bool reportCaughtExceptions = false;
  // The invoker resolveAndBind gives natives and compiled methods; a test
  // puts its own in to watch the calls (null falls back to the boxed entry).
  MethodInvoker nativeInvoker = &velmora::nativeInvoker;
  uintptr_t traceCatchEntry = 0;
  bool verifyAll() const { return m_switches[7] != 0; }
  // The core's constructor leaves the switch off; an embedding that wants
  // every method of its blocks verified as they load turns it on.
  void setVerifyAll(bool on) { m_switches[7] = on ? 1 : 0; }

  // ---- the verify-all queues (nothing happens while the switch is off) ----
  // Appends a method that is neither queued nor verified, marking it queued.
  void enqueueFunction(MethodInfo* method);
  // Appends a type that is no interface and not in the queue yet.
  void enqueueTraits(Traits* type);
  // Drains the queues: each queued type (first in, first out) is resolved
  // and its initializer and methods queued; then each queued function (last
  // in, first out) whose scope is known is resolved as on a first call,
  // which verifies it, and marked verified; the others wait for a later
  // round. Rounds repeat while one verified something.
  void processVerifyQueues(Toplevel* toplevel, AbcEnv* abcEnv);
  // What the queues hold (for tests).
  const std::vector<MethodInfo*>& queuedFunctions() const { return m_verifyFunctions; }
  const std::vector<Traits*>& queuedTraits() const { return m_verifyTraits; }

  // The recent-object caches of built bindings, metadata and method
  // signatures, made at construction.
  QCache* tbCache = nullptr;
  QCache* tmCache = nullptr;
  QCache* msCache = nullptr;
  // Empties the three caches and sets their maxima; a size of 0 leaves
  // that cache unbounded. Reported on the console under kVerboseCacheSize.
  struct CacheSizes {
    uint16_t bindings;
    uint16_t metadata;
    uint16_t methods;
  };
  void setCacheSize(const CacheSizes& sizes);

  // The verbose setting: bit 2 the parse dump, bit 5 the cache-size report.
  static constexpr uint32_t kVerboseCacheSize = 0x20;
  uint32_t verbose = 0;
  // Whether methods report their names (else "MethodInfo-<id>"), and
  // whether the specialised vectors go by their old names.
  bool methodNamesEnabled = true;
  bool oldVectorNames = false;

 private:
  void makeConstantStrings();
  void releaseConstantStrings();
  // Interns a static string over text that lives as long as the core.
  String* internStaticText(std::string_view text);
  String* internDecimal(int64_t value);
  // Interns the string made by create when the table lacks the text found
  // by search (a slot search that also rebuilds).
  template <class Search, class Create>
  String* internWith(Search search, Create create);
  void purgeDeadPools();
  // The sampler's due sample, when one is due.
  void takeDueSample();
  // Gives a dead pool's decoded constant strings their own characters where
  // they lie in its byte-code data, which may go with the pool.
  void detachPoolStrings(PoolObject* pool);
  // The builtin block parsed into the builtin domain, its methods marked.
  void parseBuiltinBlock(const BuiltinBlockTables& tables);
  // Prefix rule of the namespaces the core makes: undefined for a non-empty
  // URI, else the empty string.
  Atom defaultPrefix(const String* uri) const;
  // The mask a new namespace takes: the given one, or the API in force for
  // the caller, for a public namespace of a versioned URI; else 0.
  uint32_t apiMaskFor(const String* uri, NamespaceKind kind, uint32_t apiMask) const;
  uint32_t callerApiMaskFor(const String* uri, NamespaceKind kind);
  // Counted assignment into a member of the core (a root: no marking barrier).
  static void setCounted(String*& slot, String* value);

  PrintWriter m_console;
  gc::GC* m_gc;
  std::vector<const AotAbcDescriptor*> m_stubDescriptors;
  Debugger* m_debugger = nullptr;
  Profiler* m_profiler = nullptr;
  uint32_t m_apiVersionsInUse = 0;
  Sampler* m_sampler = nullptr;
  int32_t m_messageLanguage = -1;
  LivePoolNode* m_livePools = nullptr;
  // Defaults whose readers lie elsewhere: two bytes, a word and eleven
  // bytes; the eighth of the eleven is the verify-all switch.
  uint8_t m_leadingSwitches[2] = {1, 1};
  uint32_t m_switchWord = 0;
  uint8_t m_switches[11] = {1, 1, 0, 1, 5, 0, 0, 0, 0, 0, 0};
  // The verify-all queues. Their entries belong to pools the core keeps
  // alive while it drains them (the pool being prepared and its domain's).
  std::vector<MethodInfo*> m_verifyFunctions;
  std::vector<Traits*> m_verifyTraits;
  // The slow path of stackCheck at the given stack address.
  void handleStackCheck(MethodEnv* env, uintptr_t address);
  // The embedder's overflow operation inside the reserve; nothing while an
  // overflow's error is already being built.
  void overflowed(MethodEnv* env);
  // Lowers the limit by the reserve while an overflow's error is built,
  // and gives it back on every exit.
  class OverflowReserve {
   public:
    explicit OverflowReserve(AvmCore& core);
    ~OverflowReserve();
    OverflowReserve(const OverflowReserve&) = delete;
    OverflowReserve& operator=(const OverflowReserve&) = delete;

   private:
    AvmCore& m_core;
    uintptr_t m_limit;
  };
  int32_t m_overflowDepth = 0;  // errors of an overflow being built
  // The pending interrupt's reason, cleared; the effective limit follows the
  // limit again unless another interrupt was raised meanwhile.
  int32_t takeInterrupt();
  // Both limits back to the limit; failing again when a raise came meanwhile.
  void followStackLimit();

  // The effective limit, the clear limit and the reason are written by
  // raiseInterrupt from other threads; the checks read them relaxed.
  std::atomic<uintptr_t> m_effectiveStackLimit{0};
  uintptr_t m_stackLimit = 0;
  std::atomic<uintptr_t> m_clearStackLimit{0};  // the larger of the two
  std::atomic<int32_t> m_interruptReason{0};
  String* m_booleanStrings[2] = {};
  BuiltinTraits m_builtinTraits;
  PoolObject* m_builtinPool = nullptr;
  Domain* m_builtinDomain = nullptr;
  Namespace* m_publicNamespace = nullptr;
  NamespaceSet* m_publicNamespaces = nullptr;
  String* m_constants[kCoreStringCount] = {};
  Atom m_nanAtom = 0;
  String* m_cachedChars[128] = {};
  StringInternTable m_strings;
  NamespaceInternTable m_namespaces;
  ApiVersions m_api;
  void* m_zeroBlock = nullptr;
  GCInterface m_gcInterface;
};

}  // namespace velmora
