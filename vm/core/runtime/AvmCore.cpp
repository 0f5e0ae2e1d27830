// AvmCore construction and teardown, the constant strings, the collector
// callback with the before-sweep purge, live pools, the stack check, the
// string conveniences, interning and the making of namespaces.
#include "vm/core/runtime/AvmCore.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/UnicodeUtils.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/AbcParser.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/traits/QCache.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/XmlNames.h"

namespace velmora {

namespace {

// Starting size of both intern tables, strings and namespaces.
constexpr uint32_t kInitialTableSize = 1024;
// Scratch copies of up to this many bytes live on the native stack.
constexpr size_t kNativeScratchBytes = 4000;

// The texts of the one-unit strings: static strings point into this table.
constexpr std::array<char, 128> kAsciiUnits = [] {
  // The units are packed without terminators, so a text taken from this table needs an explicit
  // length of 1.
  std::array<char, 128> units{};
  for (int i = 0; i < 128; ++i) units[i] = static_cast<char>(i);
  return units;
}();

// Texts of the constant strings, by CoreString.
constexpr const char* kConstantTexts[kCoreStringCount] = {
#define VM_CORE_STRING_TEXT(member, text) text,
    VM_CORE_STRINGS(VM_CORE_STRING_TEXT)
#undef VM_CORE_STRING_TEXT
};

// The order in which construction interns them; the NaN atom is boxed
// after the first group.
constexpr CoreString kFirstGroup[] = {
    kConstructorString, kUndefinedString,      kNullStringId,  kTrueString,   kFalseString,
    kToStringString,    kToLocaleStringString, kValueOfString, kLengthString, kObjectString,
    kBooleanString,     kNumberString,         kStringString,  kXmlString,    kFunctionString,
    kGlobalString,      kCalleeString,         kUriString,     kPrefixString,
};
constexpr CoreString kSecondGroup[] = {kNeedsDxnsString, kAsteriskString, kVersionString};

// Every constant string is made once: by the groups, or by its own step
// (the static anonymous string, and the empty string last).
constexpr bool eachConstantMadeOnce() {
  // Counts how often each id is made. A forgotten string ends at 0 and one listed twice at 2, and
  // either fails the assertion below at compile time.
  uint32_t made[kCoreStringCount] = {};
  for (CoreString id : kFirstGroup) ++made[id];
  for (CoreString id : kSecondGroup) ++made[id];
  ++made[kAnonymousString];
  ++made[kEmptyStringId];
  for (uint32_t count : made) {
    if (count != 1) return false;
  }
  return true;
}
static_assert(eachConstantMadeOnce(), "a constant string of VM_CORE_STRINGS is missing from the groups");

// Scratch memory for a copy: a caller's stack buffer when it fits, else the
// collector's auxiliary stack memory, given back when the scope ends.
class ScratchUnits {
 public:
  // The stack buffer stays the caller's and must outlive this object. With the 2000-unit buffers
  // used below, a request for 2000 units stays on the native stack and one for 2001 goes to the
  // collector's auxiliary stack.
  ScratchUnits(gc::GC* gc, char16_t* stackBuffer, size_t stackUnits, size_t units) : m_gc(gc) {
    if (units <= stackUnits) {
      m_units = stackBuffer;
      return;
    }
    m_units = static_cast<char16_t*>(gc->allocStackMemory(units * sizeof(char16_t), &m_marker));
    m_onAuxStack = true;
  }
  ~ScratchUnits() {
    if (m_onAuxStack) m_gc->freeStackMemory(m_marker.top);
  }
  // A copy would give the same auxiliary stack memory back twice.
  ScratchUnits(const ScratchUnits&) = delete;
  ScratchUnits& operator=(const ScratchUnits&) = delete;
  char16_t* units() const { return m_units; }

 private:
  gc::GC* m_gc;
  char16_t* m_units = nullptr;
  gc::StackMemoryMarker m_marker{};
  bool m_onAuxStack = false;
};

// The matcher's target for the regular-expression stack check of this thread.
struct RegExpStackCheckTarget {
  AvmCore* core = nullptr;
  MethodEnv* env = nullptr;
};
// One target per thread: regExpStackCheck takes no arguments, so it can only find its core and
// environment here.
thread_local RegExpStackCheckTarget tRegExpTarget;

}  // namespace

// ---- collector callback ----

void AvmCore::GCInterface::beforeSweep() {
  // core is null until the constructor has created both intern tables, and again once the
  // destructor has destroyed them, so a collection outside that span does nothing here.
  if (core) core->beforeSweep();
}

void AvmCore::GCInterface::abort() noexcept {
  if (!core) return;
  core->m_strings.abandon();
  core->m_namespaces.abandon();
}

void AvmCore::GCInterface::afterSweep() {
  if (core) core->afterSweep();
}

// Valid between the constructor's setMachineCore(this) and the destructor's
// setMachineCore(nullptr); after that the result is null.
AvmCore* AvmCore::fromGC(gc::GC* gc) { return static_cast<AvmCore*>(gc->machineCore()); }

StackTrace* AvmCore::captureStackTrace() { return velmora::captureStackTrace(this); }

// Resizes the three caches of decoded type and method records. A size of 0 does not disable a
// cache but makes it unbounded, and a cache that does not exist is skipped.
void AvmCore::setCacheSize(const CacheSizes& sizes) {
  if (verbose & kVerboseCacheSize) {
    m_console.writeCString("setCacheSize: bindings ").writeInt(sizes.bindings);
    m_console.writeCString(" metadata ").writeInt(sizes.metadata).writeChar('\n');
  }
  const std::pair<QCache*, uint16_t> caches[] = {
      {tbCache, sizes.bindings}, {tmCache, sizes.metadata}, {msCache, sizes.methods}};
  for (auto [cache, size] : caches) {
    if (cache) cache->reset(size ? size : kQCacheUnbounded);
  }
}

// ---- the movie blocks ----

void AvmCore::setStubDescriptor(const AotAbcDescriptor* descriptor) {
  // Replaces the whole list, so a null descriptor leaves it empty, whereas
  // addStubDescriptor(nullptr) changes nothing.
  m_stubDescriptors.clear();
  addStubDescriptor(descriptor);
}

void AvmCore::addStubDescriptor(const AotAbcDescriptor* descriptor) {
  if (descriptor) m_stubDescriptors.push_back(descriptor);
}

// digest must point to as many bytes as a descriptor's digest field holds. The search runs in the
// order of adding, so of two descriptors with equal digests the earlier one is found; no match
// gives null.
const AotAbcDescriptor* AvmCore::stubDescriptorFor(const uint8_t* digest) const {
  for (const AotAbcDescriptor* descriptor : m_stubDescriptors) {
    if (std::memcmp(descriptor->digest, digest, sizeof descriptor->digest) == 0) return descriptor;
  }
  return nullptr;
}

// ---- construction and teardown ----

AvmCore::AvmCore(gc::GC* gc) : gc::GCRoot(gc), m_console(nullptr), m_gc(gc), m_gcInterface(gc) {
  tbCache = new (m_gc) QCache(m_gc, kTraitsBindingsCacheMax);
  tmCache = new (m_gc) QCache(m_gc, kTraitsMetadataCacheMax);
  msCache = new (m_gc) QCache(m_gc, kMethodSignatureCacheMax);
  // Makes fromGC(gc) return this core while the rest of the construction runs.
  m_gc->setMachineCore(this);
  m_strings.create(kInitialTableSize);
  m_namespaces.create(kInitialTableSize);
  // From here a collection may purge the tables.
  m_gcInterface.core = this;
  m_console.setCore(this);
  makeConstantStrings();
  // Needs the empty string for both prefix and URI, so it can only follow makeConstantStrings.
  m_publicNamespace = new (m_gc) Namespace(emptyString()->asAtom(), emptyString(), kPublicNamespace);
  // Interning may hand back another object than the one passed in, so its result is what is kept.
  m_publicNamespace = internNamespace(m_publicNamespace);
  // This count is taken by hand and given back in releaseConstantStrings.
  gc::rcIncrement(m_publicNamespace);
  m_zeroBlock = m_gc->alloc(sizeof(void*), gc::kGCZero);
}

// The order matters: the sampler goes first, while the core it unhooks from is still whole. The
// collector callback loses its core only after both intern tables are destroyed, and the constant
// strings are released last.
AvmCore::~AvmCore() {
  delete m_sampler;  // unhooks itself from the core and the collector
  for (QCache** cache : {&tbCache, &tmCache, &msCache}) {
    delete *cache;  // unlinks its records
    *cache = nullptr;
  }
  m_strings.destroy();
  m_gc->setMachineCore(nullptr);
  m_namespaces.destroy();
  delete m_profiler;
  m_profiler = nullptr;
  // The head moves to the next node before the current one is deleted, so the list never starts at
  // a freed node.
  while (LivePoolNode* node = m_livePools) {
    m_livePools = node->next;
    delete node;
  }
  m_gcInterface.core = nullptr;
  if (m_gcInterface.gc) m_gcInterface.gc->removeCallback(&m_gcInterface);
  m_gcInterface.gc = nullptr;
  releaseConstantStrings();
  // The root is unlinked by ~GCRoot.
}

// Fills the constant tables in a fixed order: first group, NaN atom, second group, anonymous
// string, the 128 one-unit strings, the boolean names and finally the empty string. All but the
// anonymous string go through interning, so later lookups of the same text find these objects.
void AvmCore::makeConstantStrings() {
  for (CoreString id : kFirstGroup) {
    setCounted(m_constants[id], internStaticText(kConstantTexts[id]));
  }
  // NaN is boxed once here and its atom kept in m_nanAtom.
  m_nanAtom = allocDouble(undefinedNaN());
  for (CoreString id : kSecondGroup) {
    setCounted(m_constants[id], internStaticText(kConstantTexts[id]));
  }
  setCounted(m_constants[kAnonymousString],
             newConstantString(this, kConstantTexts[kAnonymousString], kWidth8, true));
  for (uint32_t unit = 0; unit < 128; ++unit)
    setCounted(m_cachedChars[unit], internStaticText({&kAsciiUnits[unit], 1}));
  // Index 0 is "false" and 1 is "true". These are further counted references to strings already
  // held in m_constants, so each has to be released separately.
  setCounted(m_booleanStrings[0], m_constants[kFalseString]);
  setCounted(m_booleanStrings[1], m_constants[kTrueString]);
  // Last: until it exists, creating an empty text makes a string of its own.
  setCounted(m_constants[kEmptyStringId], internStaticText(""));
}

// Gives back every count that makeConstantStrings and the constructor took, largely in reverse
// order. "true" and "false" keep their second count through the loop over m_constants and lose it
// in the two lines after it.
void AvmCore::releaseConstantStrings() {
  for (int unit = 127; unit >= 0; --unit) setCounted(m_cachedChars[unit], nullptr);
  for (int id = kCoreStringCount - 1; id >= 0; --id) setCounted(m_constants[id], nullptr);
  setCounted(m_booleanStrings[1], nullptr);
  setCounted(m_booleanStrings[0], nullptr);
  gc::rcDecrement(m_publicNamespace);
  m_publicNamespace = nullptr;
  m_nanAtom = 0;
}

// The new value is counted before the old one is released. If slot already holds value with a
// count of 1, the count goes to 2 and back to 1; the other order would touch 0 first. A null value
// empties the slot.
void AvmCore::setCounted(String*& slot, String* value) {
  gc::rcIncrement(value);
  gc::rcDecrement(slot);
  slot = value;
}

// ---- virtual operations ----

int32_t AvmCore::messageLanguage() {
  // A negative language means none has been chosen yet; the first call settles on 0 and stores it.
  if (m_messageLanguage < 0) m_messageLanguage = 0;
  return m_messageLanguage;
}

// ---- before sweep ----

Sampler* AvmCore::createSampler() { return new Sampler(this); }

// Requires a sampler: m_sampler is used without a null test.
void AvmCore::takeDueSample() {
  if (m_sampler->samplePending()) m_sampler->takePendingSample();
}

void AvmCore::beforeSweep() {
  // The sampler marks what its records name (methods, so their pools, and
  // names) before the weak lists drop what is unmarked, so what it keeps
  // stays listed and interned.
  if (m_sampler) m_sampler->beforeSweep();
  purgeDeadPools();
  m_strings.purgeUnmarked();
  m_namespaces.purgeUnmarked();
}

// Walks the list through the address of each link, so removing a node needs no special case for
// the head. A pool that is still reachable through its weak reference but unmarked is about to be
// swept, and its node goes now. A node without a reference yet, as while addLivePool is creating
// it, is stepped over.
void AvmCore::purgeDeadPools() {
  for (LivePoolNode** link = &m_livePools; *link;) {
    LivePoolNode* node = *link;
    void* pool = node->pool ? node->pool->get() : nullptr;
    if (!pool || gc::GC::isMarked(pool)) {
      link = &node->next;
      continue;
    }
    // Copying the texts is pointless when the whole heap is being destroyed, so it is skipped
    // then.
    if (!m_gc->destroying()) detachPoolStrings(static_cast<PoolObject*>(pool));
    *link = node->next;
    delete node;
  }
}

// A string from the pool's table may outlive the pool while its characters still lie in the pool's
// bytes. Those strings are given their own characters before the bytes go. Entry 0 is not used for
// a string, so a count of 1 means there is nothing to do.
void AvmCore::detachPoolStrings(PoolObject* pool) {
  if (pool->stringCount <= 1) return;  // no strings (nor, maybe, bytes)
  const uint8_t* bytes = pool->bytes();
  const size_t length = pool->length();
  for (uint32_t i = 1; i < pool->stringCount; ++i) {
    String* text = PoolObject::StringRef::string(pool->stringTableWord(i));
    // The copy is made in the before-sweep hook, after marking: marked, so
    // that this sweep keeps it.
    if (text && text->length() && text->detachFromPool(bytes, length)) m_gc->markAndDrain(text->chars());
  }
}

// Compares three replaceable hooks with their defaults and returns one line of text for each that
// differs; an empty vector means all three are the defaults.
std::vector<std::string> AvmCore::standIns() const {
  std::vector<std::string> found;
  if (nativeInvoker != &velmora::nativeInvoker) found.push_back("AvmCore::nativeInvoker is a stand-in");
  if (apiVersionHooks != kDefaultApiVersionHooks) found.push_back("AvmCore::apiVersionHooks is a stand-in");
  if (methodNameLookup != &traceMethodName) found.push_back("AvmCore::methodNameLookup is a stand-in");
  return found;
}

// The node is linked before its weak reference is made. Making the reference may allocate, so
// purgeDeadPools can meet the node while its pool field is not yet set.
gc::GCWeakRef* AvmCore::addLivePool(PoolObject* pool) {
  auto* node = new LivePoolNode(m_gc);
  node->next = m_livePools;
  m_livePools = node;
  node->pool = gc::GC::getWeakRef(pool);
  return node->pool;
}

// The debugger and profiler are created before the builtin block is parsed, and the builtin domain
// has to exist because parsing loads into it. Without a descriptor the domain stays empty and
// m_builtinPool is not set here.
void AvmCore::initBuiltinPool(const BuiltinBlockTables& tables, int32_t debuggerArgument) {
  m_debugger = createDebugger(debuggerArgument);
  m_profiler = createProfiler();
  m_builtinDomain = new (m_gc) Domain(this, nullptr);
  if (tables.descriptor) parseBuiltinBlock(tables);
  if (m_debugger) {
    // The returned pointer is not stored here; the next line relies on the Sampler having hooked
    // itself into m_sampler.
    createSampler();
    m_sampler->initSampling();
  }
}

void AvmCore::parseBuiltinBlock(const BuiltinBlockTables& tables) {
  // The binding lives for this call only: the class and method tables are filled in before the
  // parse that uses them, and it is released once the flags are set.
  AotBinding binding = aotBindingMake(this, tables.descriptor, tables.methodCount, tables.classCount);
  aotBindingFillClasses(binding, tables.nativeClasses);
  aotBindingFillMethods(binding, tables.nativeMethods);
  m_builtinPool = aotBindingParseStored(binding, m_builtinDomain);
  for (uint32_t i = 0; i < m_builtinPool->methods.length(); ++i) {
    m_builtinPool->methods[i]->setFlags(MethodInfo::BUILTIN_METHOD);
  }
  for (const gc::PointerList<Traits*>* types : {&m_builtinPool->classes, &m_builtinPool->scripts}) {
    for (uint32_t i = 0; i < types->length(); ++i) {
      // Initializers are flagged through their types as well as through the method list; a type
      // may have none.
      if (MethodInfo* init = (*types)[i]->init) init->setFlags(MethodInfo::BUILTIN_METHOD);
    }
  }
  aotBindingRelease(binding);
}

VTable* AvmCore::newVTable(Traits* traits, VTable* base, Toplevel* toplevel) {
  return VTable::create(gc(), traits, base, toplevel);
}

// ---- stack limit ----

void AvmCore::setStackLimit(uintptr_t limit) {
  // Three limits are kept. m_stackLimit is the real one, m_effectiveStackLimit is raised to
  // UINTPTR_MAX while an interrupt is pending, and m_clearStackLimit is the larger of the two.
  // Setting a new limit during a pending interrupt changes only the first, so the interrupt is not
  // lost.
  m_stackLimit = limit;
  if (!m_interruptReason.load()) m_effectiveStackLimit.store(limit);
  m_clearStackLimit.store(std::max(m_stackLimit, m_effectiveStackLimit.load()));
}

void AvmCore::raiseInterrupt(int32_t reason) {
  // The reason first: the check that sees the failing limit finds it.
  m_interruptReason.store(reason);
  // Practically every stack address lies below UINTPTR_MAX, so the next stack check fails and
  // leads to the handler, which then reads the reason.
  m_effectiveStackLimit.store(UINTPTR_MAX);
  m_clearStackLimit.store(UINTPTR_MAX);
}

void AvmCore::followStackLimit() {
  m_effectiveStackLimit.store(m_stackLimit);
  m_clearStackLimit.store(m_stackLimit);
  // A raise whose failing limit the stores above overwrote has stored its
  // reason before it: fail again so that its check is not lost.
  if (m_interruptReason.load()) {
    m_effectiveStackLimit.store(UINTPTR_MAX);
    m_clearStackLimit.store(UINTPTR_MAX);
  }
}

// The exchange reads and clears the reason in one step, so one raise is handled once even if
// several checks fail for it. The value 0 means no interrupt, in which case the limits are left
// alone.
int32_t AvmCore::takeInterrupt() {
  const int32_t reason = m_interruptReason.exchange(0);
  if (reason) followStackLimit();
  return reason;
}

// The stack grows down from the high end, so the limit is its lowest address plus the reserve: a
// stack starting at 0x10000000 with a reserve of 0x10000 gives 0x10010000. Any failure gives 0,
// and no address is below that, so the limit never triggers.
uintptr_t AvmCore::threadStackLimit(size_t reserve) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  const int status = pthread_attr_getstack(&attributes, &low, &size);
  // The attributes are released before the status is looked at, so the failure path does not leak
  // them.
  pthread_attr_destroy(&attributes);
  if (status != 0) return 0;
  return reinterpret_cast<uintptr_t>(low) + reserve;
}

// Has no address to compare, so it reports an overflow even when an interrupt was taken and its
// handler returned. handleStackCheck is the variant that can tell the two apart.
void AvmCore::handleStackLimit(MethodEnv* env) {
  if (const int32_t reason = takeInterrupt()) interrupt(env, reason);
  overflowed(env);
}

void AvmCore::handleStackCheck(MethodEnv* env, uintptr_t address) {
  if (const int32_t reason = takeInterrupt()) interrupt(env, reason);
  // Compares with the real limit, not the effective one, which a raised interrupt sets to
  // UINTPTR_MAX.
  if (address < m_stackLimit) {
    overflowed(env);
    return;
  }
  // Enough stack: the check failed for a raised interrupt whose handler
  // returned, or for a raise whose reason an earlier check took.
  followStackLimit();
}

// Lowers the limit for the scope so that building the overflow error has stack to run on. A limit
// of kOverflowReserve + 100 becomes 100; one at or below the reserve becomes 0 instead of wrapping
// round to a huge address.
AvmCore::OverflowReserve::OverflowReserve(AvmCore& core) : m_core(core), m_limit(core.stackLimit()) {
  ++m_core.m_overflowDepth;
  m_core.setStackLimit(m_limit > kOverflowReserve ? m_limit - kOverflowReserve : 0);
}

AvmCore::OverflowReserve::~OverflowReserve() {
  // Puts back the limit saved on entry, so a limit set inside the scope does not survive it.
  m_core.setStackLimit(m_limit);
  --m_core.m_overflowDepth;
}

void AvmCore::overflowed(MethodEnv* env) {
  // Without this test, an overflow while the error is being built would lower the limit again and
  // start a second error.
  if (m_overflowDepth > 0) return;  // the error being built is thrown by its builder
  OverflowReserve reserve(*this);
  stackOverflow(env);
}

void AvmCore::throwStackOverflow(Toplevel* toplevel) {
  // An overflow during the handling of another one is thrown without a toplevel and without
  // lowering the limit a second time.
  if (m_overflowDepth > 0) throwVmError(this, nullptr, ErrorClass::kError, kStackOverflow);
  OverflowReserve reserve(*this);
  throwVmError(this, toplevel, ErrorClass::kError, kStackOverflow);
}

// Passing a null core turns the check off for the calling thread.
void AvmCore::setRegExpStackCheckTarget(AvmCore* core, MethodEnv* env) { tRegExpTarget = {core, env}; }

void AvmCore::regExpStackCheck() {
  if (tRegExpTarget.core) tRegExpTarget.core->stackCheck(tRegExpTarget.env);
}

// ---- strings ----

String* AvmCore::newStringFromUtf8WithLength(std::string_view text, bool strict) {
  return newStringFromUtf8(this, text, kWidthAuto, false, strict);
}

String* AvmCore::newStringFromUtf8Z(const char* text) {
  if (!text) return emptyString();
  return newStringFromUtf8(this, text);
}

String* AvmCore::newStringFromUtf16(std::u16string_view units, bool strict) {
  return String::createUtf16(this, units, kWidthAuto, false, strict);
}

// Swaps the two bytes of every unit when the input is not in native order: 0x4100 becomes 0x0041,
// the letter A. The left shift is done in int, and the cast drops the bits above 16.
String* AvmCore::newStringFromUtf16WithByteOrder(bool nativeOrder, std::u16string_view units, bool strict) {
  if (units.empty()) return emptyString();
  if (nativeOrder) return newStringFromUtf16(units, strict);
  char16_t stackBuffer[kNativeScratchBytes / sizeof(char16_t)];
  ScratchUnits scratch(m_gc, stackBuffer, std::size(stackBuffer), units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    scratch.units()[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
  }
  return newStringFromUtf16({scratch.units(), units.size()}, strict);
}

String* AvmCore::newStringFromLatin1(std::string_view text) { return newConstantString(this, text); }

// The final true makes a static string that points at text itself, so text has to stay in place
// and unchanged as long as the string lives. Null is taken as the empty text.
String* AvmCore::newConstantCString(const char* text) {
  return newConstantString(this, text ? text : "", kWidth8, true);
}

// A null operand counts as the text "null", so null and "a" give "nulla". With an empty left side
// the right string itself is returned and nothing is allocated.
String* AvmCore::concatOrNull(String* left, String* right) {
  if (!left) left = nullString();
  if (!right) right = nullString();
  if (left->length() == 0) return right;
  return String::concat(left, right);
}

bool AvmCore::stringToArrayIndex(String* string, uint32_t& index) { return string->toArrayIndex(index); }

// ---- interning ----

template <class Search, class Create>
String* AvmCore::internWith(Search search, Create create) {
  // Looks the text up first and runs create only on a miss, so a hit allocates nothing. Both
  // callables have to describe the same text, since the slot found by search is where the result
  // of create goes.
  StringInternTable::Search at = search();
  if (String* found = m_strings.entry(at.slot)) return found;
  // Remembered to detect a rebuilt table: at.slot is an index into this array and means nothing in
  // another one.
  const InternSlot* slots = m_strings.slots();
  String* string = create();
  if (!string) return nullptr;
  // Creating may have collected and rebuilt the table.
  if (m_strings.slots() != slots || m_strings.slotWord(at.slot) > StringInternTable::kDeleted) {
    // The same text may have been interned while create ran. That entry wins and the new string is
    // dropped, which keeps one interned string per text.
    at = search();
    if (String* found = m_strings.entry(at.slot)) return found;
  }
  m_strings.insert(at, string);
  return string;
}

// Makes a static string on a miss, so text must be permanent storage such as a literal or
// kAsciiUnits. A text in a temporary buffer belongs in internLatin1.
String* AvmCore::internStaticText(std::string_view text) {
  return internWith([&] { return m_strings.findSlotLatin1(text); },
                    [&] { return newConstantString(this, text, kWidth8, true); });
}

String* AvmCore::internLatin1(std::string_view text) {
  return internWith([&] { return m_strings.findSlotLatin1(text); },
                    [&] { return newConstantString(this, text); });
}

String* AvmCore::internUtf16(std::u16string_view units) {
  return internWith([&] { return m_strings.findSlotUtf16(units); },
                    [&] { return String::createUtf16(this, units); });
}

// On a miss the argument itself becomes the interned string; on a hit a different object with the
// same text comes back. Callers have to go on with the result, not with the argument.
String* AvmCore::internString(String* string) {
  if (string->isInterned()) return string;
  return internWith([&] { return m_strings.findSlot(string); },
                    [&] {
                      string->detachFromMaster();
                      return string;
                    });
}

// A null from the decoding step is passed on to the caller instead of being interned.
String* AvmCore::internUtf8(std::string_view text, bool strict) {
  String* string = newStringFromUtf8(this, text, kWidthAuto, false, strict);
  return string ? internString(string) : nullptr;
}

// Only looks up: an unknown text gives null and no String is made. The bytes are decoded to UTF-16
// in scratch memory, which stays on the native stack up to 1999 bytes because one extra unit is
// requested.
String* AvmCore::findInternedUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() ? text.data() : "");
  const int32_t length = checkedLength(text.size());
  // Every byte gives at most one unit; a byte taken as Latin-1 gives one too.
  char16_t stackBuffer[kNativeScratchBytes / sizeof(char16_t)];
  ScratchUnits scratch(m_gc, stackBuffer, std::size(stackBuffer), size_t(length) + 1);
  const int32_t units = base::utf8ToUtf16(bytes, length, scratch.units(), length, false);
  return m_strings.entry(m_strings.findSlotUtf16({scratch.units(), size_t(units)}).slot);
}

String* AvmCore::findInternedLatin1(std::string_view text) {
  return m_strings.entry(m_strings.findSlotLatin1(text).slot);
}

String* AvmCore::findInternedUtf16(std::u16string_view units) {
  return m_strings.entry(m_strings.findSlotUtf16(units).slot);
}

String* AvmCore::internAtomString(Atom atom) { return internString(atomToString(this, atom)); }

String* AvmCore::internIntString(int32_t value) { return internDecimal(value); }

String* AvmCore::internUintString(uint32_t value) { return internDecimal(value); }

// int64_t holds the full range of both int32_t and uint32_t. The longest text, -2147483648, has 11
// characters and fits the 12 bytes. Digits are laid down against the end of the buffer, so for -42
// first is digits + 9 and the length 3.
String* AvmCore::internDecimal(int64_t value) {
  char digits[12];
  char* first = formatDecimal(value, digits + sizeof digits);
  return internLatin1({first, size_t(digits + sizeof digits - first)});
}

// text must be permanent and not null; unlike newConstantCString, this does not replace null.
String* AvmCore::internConstantCString(const char* text) { return internStaticText(text); }

// Drops one trailing unit in the private use range U+E000 to U+F8FF: "a" followed by U+E001 gives
// the interned "a". A string without such a unit is returned as it is, interned or not.
String* AvmCore::internWithoutVersionMarker(String* string) {
  const int32_t length = string->length();
  if (length == 0) return string;
  const uint32_t last = string->unitAt(length - 1);
  if (last < 0xE000 || last > 0xF8FF) return string;
  return internString(string->substring(0, length - 1));
}

// ---- namespaces ----

Namespace* AvmCore::internNamespace(Namespace* ns) {
  // A namespace whose prefix is null is not entered in the table and comes back unchanged.
  if (atomIsNull(ns->prefix())) return ns;
  return m_namespaces.intern(ns);
}

// An empty URI gets the empty prefix; any other URI gets undefined, meaning that no prefix was
// given.
Atom AvmCore::defaultPrefix(const String* uri) const {
  return uri->length() ? kUndefinedAtom : emptyString()->asAtom();
}

void AvmCore::setApiInfo(int32_t firstVersion, uint32_t versionCount, uint32_t uriCount,
                         const char* const* uris, const uint32_t* compatibilityMasks) {
  m_api.set(firstVersion, versionCount, uriCount, uris, compatibilityMasks);
  m_publicNamespaces = NamespaceSet::create(m_gc, versionCount);
  for (uint32_t k = 0; k < versionCount; ++k) {
    // Entry k carries the mask bit of version k, the order publicNamespaceForMask relies on when
    // it turns a mask into an index.
    Namespace* ns = internNamespace(newNamespace(emptyString(), kPublicNamespace, ApiVersions::bit(k)));
    m_publicNamespaces->initAt(k, ns);
  }
  // Every entry is the unnamed public namespace of its version.
  if (versionCount) m_publicNamespaces->markContainsUnnamedPublic();
}

// Without a pool the answer comes from the code that is running now.
uint32_t AvmCore::apiOf(const PoolObject* pool) {
  return pool ? apiVersionHooks.poolApiMask(pool) : callerApiMask();
}

uint32_t AvmCore::callerApiMask() {
  bool found;
  const MethodEnvCode code = innermostRunningCode(apiVersionHooks, currentMethodFrame, false, found);
  return found ? code.apiMask : defaultApiVersion();
}

Namespace* AvmCore::publicNamespaceForMask(uint32_t mask) const {
  // Before setApiInfo, or after it with no versions, the single public namespace made by the
  // constructor serves every mask.
  if (!m_publicNamespaces || m_publicNamespaces->count() == 0) return m_publicNamespace;
  const uint32_t entry = ApiVersions::entryOfMask(mask);
  // A bit beyond the versions has no entry of its own.
  return m_publicNamespaces->at(entry < m_publicNamespaces->count() ? entry : 0);
}

CodeContext* AvmCore::currentCodeContext() const {
  bool found;
  // found is not consulted, so with no running code the caller gets whatever context the empty
  // result carries.
  return innermostRunningCode(apiVersionHooks, currentMethodFrame, true, found).codeContext;
}

// Only public namespaces with a versioned URI carry a mask. With apiMask 4 such a namespace gets
// 4, and a private one or one with an unversioned URI gets 0.
uint32_t AvmCore::apiMaskFor(const String* uri, NamespaceKind kind, uint32_t apiMask) const {
  return kind == kPublicNamespace && isVersionedUri(uri) ? apiMask : 0;
}

// The result is not interned; callers that need one object per namespace pass it to
// internNamespace, as setApiInfo does.
Namespace* AvmCore::newNamespace(String* uri, NamespaceKind kind, uint32_t apiMask) {
  auto* ns = new (m_gc) Namespace(defaultPrefix(uri), uri, kind);
  ns->setApiMask(apiMaskFor(uri, kind, apiMask));
  return ns;
}

Namespace* AvmCore::versionedNamespace(Namespace* ns, uint32_t apiMask) {
  if (!ns->isPublic() || !isVersionedUri(ns->uri())) return ns;
  // The lookup comes first so that a namespace already interned for this mask costs no allocation.
  if (Namespace* found = m_namespaces.findVersioned(ns->uri(), apiMask)) return found;
  auto* versioned = new (m_gc) Namespace(defaultPrefix(ns->uri()), ns->uri(), kPublicNamespace);
  versioned->setApiMask(apiMask);
  return internNamespace(versioned);
}

// If the mask is already as wide as its compatible versions allow, ns itself is returned.
// Otherwise, say when 4 widens to 12, the namespace with the same URI and mask 12 is found or
// made.
Namespace* AvmCore::compatibleNamespace(Namespace* ns) {
  const uint32_t mask = ns->apiMask();
  const uint32_t widened = m_api.compatibleMask(mask);
  return widened == mask ? ns : versionedNamespace(ns, widened);
}

namespace {

// The URI of a QName object that names one (null for any other value, and
// for a QName of any namespace), interned.
String* qnameUri(AvmCore* core, Atom value) {
  ScriptObject* qname = atomAsQName(value);
  Atom uri = kNullObjectAtom;
  String* localName = nullptr;
  bool attribute = false;
  // Three cases end here with null: the value is no QName, it cannot be read as one, or its URI is
  // null or undefined.
  if (!qname || !qname->readQName(uri, localName, attribute) || atomIsNullOrUndefined(uri)) return nullptr;
  return core->internAtomString(uri);
}

}  // namespace

// Applies the same test as apiMaskFor, but looks for the running code only when the mask will be
// used.
uint32_t AvmCore::callerApiMaskFor(const String* uri, NamespaceKind kind) {
  return kind == kPublicNamespace && isVersionedUri(uri) ? callerApiMask() : 0;
}

// Takes prefix and URI from one of three sources: a namespace atom gives both of its own, a QName
// gives its URI with an undefined prefix, and any other value is converted to a string that gets
// the default prefix. The result is a new namespace, not an interned one.
Namespace* AvmCore::newNamespaceFromAtom(Atom uri, NamespaceKind kind) {
  Atom prefix;
  String* text;
  if (atomIsNamespace(uri)) {
    const auto* source = static_cast<Namespace*>(atomPtr(uri));
    prefix = source->prefix();
    text = source->uri();
  } else if ((text = qnameUri(this, uri))) {
    prefix = kUndefinedAtom;
  } else {
    text = internAtomString(uri);
    prefix = defaultPrefix(text);
  }
  auto* ns = new (m_gc) Namespace(prefix, text, kind);
  ns->setApiMask(callerApiMaskFor(text, kind));
  return ns;
}

// Returns null when a non-empty prefix is combined with an empty URI, so callers have to test the
// result.
Namespace* AvmCore::newNamespaceFromPrefix(Atom prefix, Atom uri, NamespaceKind kind) {
  String* text = qnameUri(this, uri);
  if (!text) text = internAtomString(uri);
  Atom prefixAtom;
  if (text->length()) {
    prefixAtom = kUndefinedAtom;
    if (prefix != kUndefinedAtom) {
      String* prefixText = atomToString(this, prefix);
      // An empty prefix or a valid XML name is kept; any other prefix is dropped without an error
      // and leaves the namespace with an undefined one.
      if (prefixText->length() == 0 || isXMLName(this, prefix))
        prefixAtom = internString(prefixText)->asAtom();
    }
  } else {
    if (prefix != kUndefinedAtom && atomToString(this, prefix)->length()) return nullptr;
    prefixAtom = emptyString()->asAtom();
  }
  auto* ns = new (m_gc) Namespace(prefixAtom, text, kind);
  ns->setApiMask(callerApiMaskFor(text, kind));
  return ns;
}

}  // namespace velmora
