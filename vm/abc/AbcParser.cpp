// The byte-code parser: entry and stub lookup, the cursor with its bounds,
// the constant pools, methods, metadata, classes, scripts, traits lists and
// method bodies.
//
// Every read goes through readU8 (the one place that compares the cursor
// with the block's end); counts are compared with the bytes left before
// anything is sized by them; every index is compared with its pool's count
// before the pool is asked for the entry, since the pool decodes without
// range checks.
#include "vm/abc/AbcParser.h"

#include <algorithm>
#include <cstring>

#include "base/Check.h"
#include "base/UnicodeUtils.h"
#include "gc/collector/GC.h"
#include "vm/abc/AbcParseDump.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/builtins/NativeThunks.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/traits/QCache.h"
#include "vm/core/debug/DebugRecords.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// The domain's script of the name (none without a domain, none when two
// scripts define it).
MethodInfo* domainScript(Domain* domain, String* name, Namespace* ns) {
  // An ambiguous name comes back as the table's kAmbiguous marker, which is not a real method and
  // must not be dereferenced. Folding it into null means a caller can't tell "defined twice" from
  // "not defined"; addScriptDefinition treats both as free to add.
  MethodInfo* script = domain ? domain->getNamedScript(name, ns) : nullptr;
  return script == NamedDefinitionTable<MethodInfo*>::kAmbiguous ? nullptr : script;
}

// Namespace kinds of the constant pool and the namespace type each makes.
bool namespaceTypeOf(uint8_t kind, NamespaceKind& type) {
  // The private kind has no case here, because parseNamespaceEntry deals with it before calling.
  // On false, type is left unwritten, so the caller must refuse the entry before using it.
  switch (kind) {
    case kConstantNamespace:
    case kConstantPackageNamespace:
      type = kPublicNamespace;
      return true;
    case kConstantPackageInternalNs:
      type = kPackageInternalNamespace;
      return true;
    case kConstantProtectedNamespace:
      type = kProtectedNamespace;
      return true;
    case kConstantExplicitNamespace:
      type = kExplicitNamespace;
      return true;
    case kConstantStaticProtectedNs:
      type = kStaticProtectedNamespace;
      return true;
    default:
      return false;
  }
}

// The binding's temporary arrays of a stub parse, freed on every way out.
struct BindingRelease {
  AotBinding& binding;
  ~BindingRelease() { aotBindingRelease(binding); }
};

}  // namespace

// Callers rely on this not returning: they use an index or length straight after the check that
// would have raised. Without a toplevel the message is first written to the console, so a failure
// during start-up leaves a readable trace before the error is thrown or the process stops.
void AbcParser::verifyError(AvmCore* core, Toplevel* toplevel, int32_t id, String* arg1, String* arg2) {
  if (!toplevel) {
    PrintWriter& out = core->console();
    out.writeCString("VerifyError: Error #").writeInt(id);
    const int32_t at = findErrorIndex(id, kVmErrorIndex, kVmErrorCount);
    // A negative index means the id is not in the table; the output is then the bare error number
    // followed by the line feed.
    if (at >= 0) out.writeCString(": ").formatMessage(kVmErrorTexts[kVmErrorIndex[at].textIndex], arg1, arg2);
    out.writeChar('\n');
  }
  if (!core->exceptionFrame) {
    // Nothing could catch it (a start-up block parsed outside any entry):
    // start-up stops here.
    PLUMO_FATAL("VerifyError #%d raised outside any exception frame", int(id));
  }
  throwVmError(core, toplevel, ErrorClass::kVerifyError, id, arg1, arg2);
}

// ---- entry ----

PoolObject* AbcParser::decodeAbc(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel, Domain* domain,
                                 const AotBinding* binding, uint32_t api) {
  // A loaded stub passes through here twice. The first call has no binding and goes to parseStub,
  // which finds the stored block and calls back with a binding; that second call takes the binding
  // branch and runs the parser. Since the binding is then set, the stub branch can't be reached
  // again and the nesting ends there.
  const uint8_t* data = code->data();
  const size_t length = code->length();
  // A block too short to hold the word counts as version 0 for the moment, so the dump can print
  // something without reading past the data. The length check that follows refuses such a block.
  const uint32_t version = length >= kAbcVersionWordLength ? readVersionWord(data) : 0;
  if (core->verbose & AbcParseDump::kVerboseParse) AbcParseDump::version(core->console(), version);

  // Offsets are kept as 32-bit values; no real block comes near 2 GB.
  if (length < kAbcVersionWordLength || length > 0x7FFFFFFF) verifyError(core, toplevel, kCorruptByteCode);
  // The major number is the high half of the word and the minor number the low half: 0x002F0001
  // would be reported as 47 and 1. Version 0 passes here because stubs carry it.
  if (version != 0 && version != kAbcVersion4616) {
    verifyError(core, toplevel, kNotAByteCodeBlock, core->internUintString(version >> 16),
                core->internUintString(version & 0xFFFF));
  }
  if (binding) {
    AbcParser parser(core, code, toplevel, domain, binding);
    PoolObject* pool = parser.parse(api);
    // A null pool means that a traits list of an instance or a script could not be made; it is
    // reported as corrupt byte code, like a malformed block.
    if (!pool) verifyError(core, toplevel, kCorruptByteCode);
    return pool;
  }
  // Full blocks are accepted only together with their compiled code.
  if (version == 0 && length == kAbcStubLength) return parseStub(core, code, toplevel, domain, api);
  verifyError(core, toplevel, kCorruptByteCode);
}

PoolObject* AbcParser::parseStub(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel, Domain* domain,
                                 uint32_t api) {
  // The bytes after the stub's version word are the key that selects the compiled descriptor. From
  // here on the stub's own bytes are not used: the block that gets parsed is the descriptor's.
  const AotAbcDescriptor* descriptor = core->stubDescriptorFor(code->data() + kAbcVersionWordLength);
  if (!descriptor) verifyError(core, toplevel, kCorruptByteCode);
  auto* stored = new (core->gc()) ReadOnlyScriptBufferImpl(descriptor->abcBytes, descriptor->abcLength);
  AotBinding binding = aotBindingMake(core, descriptor, 0, 0);
  // The parser holds a pointer to this local binding, so it must outlive the decodeAbc call below.
  // The pool keeps the descriptor rather than the binding, which is why registerDebugInfo can
  // still work from the pool alone.
  BindingRelease release{binding};
  PoolObject* pool = decodeAbc(core, stored, toplevel, domain, &binding, api);
  // Runs after the whole parse because it needs the finished method list and the list of debugger
  // records. The pool is handed to the debugger last, with its records already filled in.
  if (Debugger* debugger = core->debugger()) {
    registerDebugInfo(core, toplevel, pool);
    debugger->registerDebugInfo(pool);
  }
  return pool;
}

// The descriptor's debug-information table, one entry per method: a debugger
// record for the method tied to the block's AbcFile, its register names, and
// its lines in the SourceFile its entry names. The table comes with the
// compiled code; its string indexes are still checked, since the pool reads
// its table without range checks.
PoolObject* AbcParser::registerDebugInfo(AvmCore* core, Toplevel* toplevel, PoolObject* pool) {
  Debugger* debugger = core->debugger();
  const AotAbcDescriptor* descriptor = pool->descriptor;
  if (!debugger || !descriptor || !descriptor->debugInfo) return pool;
  // Index 0 stands for "no string" and gives null; both users below test for that. With a
  // stringCount of 20, indexes 1 to 19 are decoded and 20 is refused.
  auto string = [&](uint32_t index) -> String* {
    if (!index) return nullptr;
    if (index >= pool->stringCount) {
      verifyError(core, toplevel, kPoolIndexOutOfRange, core->internUintString(index),
                  core->internUintString(pool->stringCount));
    }
    return pool->getString(index);
  };
  auto* abc = new (core->gc()) AbcFile(core);
  // The table has an entry per method of the block; the pool's lists have
  // one per method it read.
  const uint32_t methodCount = std::min(descriptor->methodTable.count, pool->debuggerRecords.length());
  for (uint32_t i = 0; i < methodCount; ++i) {
    const AotDebugInfo& info = descriptor->debugInfo[i];
    MethodInfo* method = pool->methods[i];
    // This record takes the place of the one parseMethodBodies may have stored for the same
    // method. The -1 goes where that method passes the body's code length.
    MethodDebugRecord* record =
        MethodDebugRecord::create(core, -1, info.localNameCount, int32_t(info.scopeDepthSpan));
    record->setFile(abc);
    pool->debuggerRecords.set(i, record);
    SourceFile* file = nullptr;
    if (String* name = string(info.sourceFileName)) {
      // Methods that name the same source share one SourceFile within this block's AbcFile, so it
      // is looked up before a new one is made. Creating one per method would split a file's lines
      // over several records.
      file = abc->sourceFile(name);
      if (!file) {
        file = new (core->gc()) SourceFile(core, name);
        abc->addSourceFile(file);
      }
    }
    for (uint32_t r = 0; r < info.localNameCount; ++r) {
      if (String* name = string(info.localNames[r])) method->setRegisterName(int32_t(r), name);
    }
    // Register names are set above this test, so a method without a source name still gets them;
    // it just has no lines to add.
    if (!file) continue;
    for (uint32_t l = 0; l < info.lineCount; ++l) file->addLine(method, info.lines[l]);
  }
  debugger->addAbcFile(abc);
  return pool;
}

// The version word is read here without a length check, so the caller must have compared the
// length with kAbcVersionWordLength already. m_version is computed from m_start, and members are
// initialised in the order the class declares them, so m_start has to be declared first.
AbcParser::AbcParser(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel, Domain* domain,
                     const AotBinding* binding)
    : m_core(core),
      m_code(code),
      m_toplevel(toplevel),
      m_domain(domain),
      m_binding(binding),
      m_pos(code->data() + kAbcVersionWordLength),
      m_start(code->data()),
      m_end(code->data() + code->length()),
      m_instances(core->gc()),
      m_version(readVersionWord(m_start)) {}

AbcParser::~AbcParser() = default;

PoolObject* AbcParser::parse(uint32_t api) {
  // Every parse starts with empty bindings and metadata caches, so their room
  // goes to the records of this block's traits.
  for (QCache* cache : {m_core->tbCache, m_core->tmCache}) cache->reset(cache->max());
  // The sections carry no offsets: each phase starts where the previous one left the cursor, so a
  // phase that reads one byte too few or too many breaks the ones after it. The order also
  // satisfies their needs: instances use the multinames and methods, classes use m_instances,
  // scripts refer to finished classes, and bodies need methods that are already bound to their
  // traits.
  parseCpool(api);
  parseMethodInfos();
  parseMetadataInfos();
  if (!parseInstanceInfos()) return nullptr;
  // The Class slot of the core's table is still empty while the first block is parsed. The first
  // bind has to come after the instances exist and before parseClassInfos, which passes
  // coreTraits(kBuiltinClass) as the base of the traits it makes.
  if (!coreTraits(kBuiltinClass)) {
    // The first block (the builtin library) defines the core's own types.
    BuiltinTraits::bind(m_core, m_pool, false);
    // Must follow the first bind, since it returns at once while the void type's slot is empty.
    enterVoidType();
    parseClassInfos();
    BuiltinTraits::bind(m_core, m_pool, true);
  } else {
    parseClassInfos();
  }
  if (!parseScriptInfos()) return nullptr;
  parseMethodBodies();
  return m_pool;
}

// Does nothing without a domain or a named void type. A name the domain already knows is left
// alone, so should both namespaces turn out to be the same object, the second round finds what the
// first one added.
void AbcParser::enterVoidType() {
  Traits* voidTraits = coreTraits(kBuiltinVoid);
  if (!voidTraits || !voidTraits->name() || !m_domain) return;
  // Under the plain public namespace and, once the core has API versions,
  // under the one of every version, as the builtin block's own names are,
  // so that type references of versioned blocks find it too.
  Namespace* plain = m_core->publicNamespace();
  Namespace* versioned =
      m_core->internNamespace(m_core->newNamespace(plain->uri(), kPublicNamespace, ApiVersions::kFullMask));
  for (Namespace* ns : {plain, versioned}) {
    if (!m_domain->getNamedTraits(voidTraits->name(), ns, true))
      m_domain->addNamedTraits(voidTraits->name(), ns, voidTraits);
  }
}

// ---- the cursor ----

uint8_t AbcParser::readU8() {
  if (m_pos >= m_end) refuse(kCorruptByteCode);
  return *m_pos++;
}

// The format's checked readers, so the parser and the pool's unchecked
// reader see the same lengths.
uint32_t AbcParser::readU32v() {
  uint32_t value;
  if (!readU32vChecked(m_pos, m_end, value)) refuse(kCorruptByteCode);
  return value;
}

uint32_t AbcParser::readU30() {
  uint32_t value;
  if (!readU30Checked(m_pos, m_end, value)) refuse(kCorruptByteCode);
  return value;
}

// Each counted item takes at least one byte, so a count above the bytes left can't be honest and
// is refused before anything is allocated for it. With 10 bytes left, 10 passes and 11 is refused.
// Passing does not promise that the items fit; the reads that follow still check.
uint32_t AbcParser::readCount() {
  const uint32_t count = readU30();
  if (count > bytesLeft()) refuse(kCorruptByteCode);
  return count;
}

// The parameter is 64 bits wide so that a caller can pass a sum or product of 32-bit values
// without it wrapping to a small number first.
void AbcParser::skip(uint64_t bytes) {
  if (bytes > bytesLeft()) refuse(kCorruptByteCode);
  m_pos += bytes;
}

void AbcParser::refuse(int32_t id, String* arg1, String* arg2) {
  verifyError(m_core, m_toplevel, id, arg1, arg2);
}

// The count is the exclusive limit the index was compared with, so an index equal to it is already
// out of range.
void AbcParser::refuseIndex(int32_t id, uint32_t index, uint32_t count) {
  refuse(id, decimal(index), decimal(count));
}

String* AbcParser::decimal(uint32_t value) { return m_core->internUintString(value); }

String* AbcParser::methodDisplayName(MethodInfo* method) {
  String* name = method->getMethodName();
  if (!name) return newConstantString(m_core, "?()");
  return String::concatStrings(name, newConstantString(m_core, "()"));
}

// Null until the core's table has that entry. parse uses this to recognise the first block, and
// parseInstanceInfos to recognise the root class.
Traits* AbcParser::coreTraits(uint8_t builtinType) const {
  return m_core->builtinTraits().traits[builtinType];
}

// ---- items ----

void AbcParser::checkStringIndex(uint32_t index) {
  // Index 0 passes even when the pool has no strings at all: it means "no string", and callers
  // that can't accept that, such as the metadata names, test for it themselves.
  if (index && index >= m_pool->stringCount) refuseIndex(kPoolIndexOutOfRange, index, m_pool->stringCount);
}

String* AbcParser::resolveUtf8(uint32_t index) {
  checkStringIndex(index);
  return index ? m_pool->getString(index) : nullptr;
}

// Null for index 0, and each caller decides what that means: a namespace set refuses it, an
// instance without a protected namespace accepts it, and parseMultinames calls this merely for the
// range check and to move the cursor.
Namespace* AbcParser::parseNamespaceRef() {
  const uint32_t index = readU30();
  if (!index) return nullptr;
  if (index >= m_pool->nsCount) refuseIndex(kPoolIndexOutOfRange, index, m_pool->nsCount);
  return m_pool->cpoolNs[index];
}

// Unlike strings and namespaces, index 0 is refused here, since a multiname that looks through a
// set needs a real one. Nothing is returned; the pool decodes the index again when the name is
// used.
void AbcParser::checkNamespaceSetIndex() {
  const uint32_t index = readU30();
  if (index == 0 || index >= m_pool->nsSetCount) refuseIndex(kPoolIndexOutOfRange, index, m_pool->nsSetCount);
}

uint32_t AbcParser::resolveQName(Multiname& name) {
  const uint32_t index = readU30();
  if (index == 0 || index >= m_multinameCount) refuseIndex(kPoolIndexOutOfRange, index, m_multinameCount);
  // The kind is read from the entry's recorded position in the pool, not from the cursor. It must
  // be checked before decoding because definitions are entered under one name and one namespace,
  // which the other kinds don't give.
  const uint8_t kind = *m_pool->multinamePosition(index);
  if (kind != kMultinameQName && kind != kMultinameQNameA) refuse(kPoolEntryWrongKind, decimal(index));
  m_pool->parseMultiname(index, name);
  return index;
}

// Decodes the name without looking the type up, so a signature or slot may mention a type that
// isn't defined yet. For index 0 the name is left as it was and 0 is returned; callers turn that
// into their "typed" flag.
uint32_t AbcParser::parseTypeName(Multiname& name) {
  const uint32_t index = readU30();
  if (!index) return 0;
  if (index >= m_multinameCount) refuseIndex(kPoolIndexOutOfRange, index, m_multinameCount);
  m_pool->parseMultiname(index, name);
  return index;
}

// Unlike parseTypeName, this looks the type up at once, so it is used where the Traits are needed
// during the parse: a class's base and its interfaces. Null stands for index 0.
Traits* AbcParser::resolveTypeIndex(uint32_t index) {
  if (!index) return nullptr;
  if (index >= m_multinameCount) refuseIndex(kPoolIndexOutOfRange, index, m_multinameCount);
  return m_pool->resolveTypeName(index, m_toplevel, false);
}

MethodInfo* AbcParser::methodAt(uint32_t index) {
  const uint32_t count = m_pool->methods.length();
  if (index >= count) refuseIndex(kMethodIndexBeyondCount, index, count);
  MethodInfo* method = m_pool->methods[index];
  if (!method) refuse(kMethodUsedBeforeDefinition, decimal(index));
  return method;
}

// A method can serve one owner: a traits list, an initializer or a function. If it is bound as a
// function it has no declaring traits, and the message shows "*" as the owner.
void AbcParser::checkUnbound(MethodInfo* method) {
  if (!method->declaringTraits() && !method->isFunctionBound()) return;
  Traits* bound = method->declaringTraits();
  refuse(kFunctionAlreadyBound, methodDisplayName(method),
         bound ? bound->formatName(m_core) : newConstantString(m_core, "*"));
}

// The check comes first so that a method used twice is reported with its name and its present
// owner. Call this after the owner's traits list has been read, so that a method the list itself
// has claimed is caught as well.
void AbcParser::bindInitializer(MethodInfo* method, Traits* traits) {
  checkUnbound(method);
  method->bindToTraits(traits);
  traits->init = method;
}

// ---- constant pools ----

void AbcParser::parseCpool(uint32_t api) {
  m_pool = PoolObject::create(m_core, m_code, offset(), api);
  m_pool->domain = m_domain;
  // Having native methods or classes in the binding is what makes a block builtin. It matters
  // later: its unmarked namespaces get the mask of every version, and its classes may extend
  // Function.
  m_pool->isBuiltin = m_binding->nativeMethodCount != 0 || m_binding->nativeClassCount != 0;
  m_pool->descriptor = m_binding->descriptor;
  m_pool->verbose = m_core->verbose;
  if (m_pool->verbose & AbcParseDump::kVerboseParse) m_dump = std::make_unique<AbcParseDump>(m_core);

  // Each pool refers back to earlier ones: namespaces to strings, sets to namespaces, multinames
  // to strings and sets. Reading them in this order means an index is compared with a count that
  // is already known.
  parseIntegers();
  parseDoubles();
  parseStrings();
  parseNamespaces();
  parseNamespaceSets();
  parseMultinames();
}

// A constant pool: its count (kept in poolCount), the implicit entry 0,
// then per entry i the value read(i, offset from the pool's first entry)
// gives.
template <class List, class Read>
void AbcParser::readPool(List& list, uint32_t& poolCount, Read read) {
  // The stored count includes the implicit entry: 4 means three entries in the block, numbered 1
  // to 3, and 1 means none. A count of 0 leaves the list empty without entry 0, so an index may be
  // used on the list after a range check and not before.
  const uint32_t count = readCount();
  poolCount = count;
  if (count) list.add({});
  const uint8_t* first = m_pos;
  for (uint32_t i = 1; i < count; ++i) list.add(read(i, uint32_t(m_pos - first)));
}

void AbcParser::parseIntegers() {
  readPool(m_pool->cpoolInt, m_pool->intCount, [this](uint32_t i, uint32_t at) {
    // The bits are kept and read as signed: a stored 0xFFFFFFFF becomes -1 here, while the
    // unsigned pool below keeps it as 4294967295.
    const int32_t value = int32_t(readU32v());
    if (m_dump) m_dump->cpoolInt(at, i, value);
    return value;
  });
  readPool(m_pool->cpoolUInt, m_pool->uintCount, [this](uint32_t i, uint32_t at) {
    const uint32_t value = readU32v();
    if (m_dump) m_dump->cpoolUint(at, i, value);
    return value;
  });
}

void AbcParser::parseDoubles() {
  readPool(m_pool->cpoolDouble, m_pool->doubleCount, [this](uint32_t i, uint32_t at) {
    // A double may start at an odd address in the block, so its bytes are copied into an aligned
    // cell of its own, and the pool's list holds pointers to the cells.
    if (bytesLeft() < sizeof(double)) refuse(kCorruptByteCode);
    auto* cell = static_cast<double*>(m_core->gc()->alloc(sizeof(double)));
    std::memcpy(cell, m_pos, sizeof(double));  // little-endian, like every host of this system
    m_pos += sizeof(double);
    if (m_dump) m_dump->cpoolDouble(at, i, *cell);
    return cell;
  });
}

void AbcParser::parseStrings() {
  // Strings are not built here. Each entry records where its length starts, and the pool decodes
  // it on first use without checks; the length and the encoding therefore have to be proved now.
  const uint32_t count = readCount();
  m_pool->allocateStringTable(count);
  if (count) m_pool->constantStrings->table[0] = PoolObject::StringRef::fromString(m_core->emptyString());
  const uint32_t start = offset();
  const uint8_t* first = m_pos;
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t at = uint32_t(m_pos - first);
    m_pool->setStringPosition(i, offset());
    const uint32_t length = readU30();
    // The bytes must end before the block does, and be strict UTF-8.
    if (length >= bytesLeft() || base::utf8ToUtf16(m_pos, int32_t(length), nullptr, 0, true) < 0) {
      // By this point the table holds the positions of the entries read so far. The bounds and the
      // table are cleared before refusing, so the abandoned pool is not left with positions into a
      // block that failed its check.
      m_pool->setStringBounds(0, 0);
      std::memset(m_pool->constantStrings->table, 0, sizeof(uintptr_t) * count);
      refuse(kCorruptByteCode);
    }
    if (m_dump) m_dump->cpoolString(at, i, m_pos, length);
    m_pos += length;
  }
  m_pool->setStringBounds(start, offset());
}

void AbcParser::parseNamespaces() {
  readPool(m_pool->cpoolNs, m_pool->nsCount, [this](uint32_t i, uint32_t at) {
    const uint8_t kind = readU8();
    Namespace* ns = parseNamespaceEntry(kind, i);
    gc::rcIncrement(ns);  // the pool releases its namespaces when it dies
    if (m_dump) m_dump->cpoolNamespace(at, i, kind, ns);
    return ns;
  });
}

Namespace* AbcParser::parseNamespaceEntry(uint8_t kind, uint32_t index) {
  NamespaceKind type;
  // Tested first because namespaceTypeOf has no case for this kind and would have it refused. Two
  // private entries with the same name stay different namespaces, so neither can be used to reach
  // the other's members.
  if (kind == kConstantPrivateNs) {
    const uint32_t name = readU30();
    // Each private entry is a namespace of its own: not interned.
    return new (m_core->gc())
        Namespace(kNullStringAtom, name ? resolveUtf8(name) : m_core->emptyString(), kPrivateNamespace);
  }
  if (!namespaceTypeOf(kind, type)) refuse(kPoolEntryWrongKind, decimal(index));
  const uint32_t uriIndex = readU30();
  // A namespace without a URI string has nothing to read a version marker from, so it skips the
  // mask handling below. It is still interned, so equal entries share one object.
  if (!uriIndex) return m_core->internNamespace(m_core->newNamespaceFromAtom(kUndefinedAtom, type));
  String* uri = resolveUtf8(uriIndex);
  const int32_t length = uri->length();
  const uint32_t last = length ? uri->unitAt(length - 1) : 0;
  // A marker of a version the core knows gives that version alone; any
  // other URI takes the pool's mask (every version for a builtin block).
  // Every marker is dropped from the URI.
  uint32_t apiMask = 0;
  if (isApiMarker(last)) {
    // The marker's distance from the first marker is the version's number: the first one gives 0,
    // the one three places further gives 3. An unknown version gives an empty mask, and the
    // fallback below then applies.
    apiMask = m_core->apiVersions().knownVersionMask(int64_t{last} - kApiMarkerFirst);
    uri = m_core->internWithoutVersionMarker(uri);
  }
  if (!apiMask) apiMask = m_pool->isBuiltin ? ApiVersions::kFullMask : m_pool->api;
  return m_core->internNamespace(m_core->newNamespace(uri, type, apiMask));
}

void AbcParser::parseNamespaceSets() {
  readPool(m_pool->cpoolNsSet, m_pool->nsSetCount, [this](uint32_t i, uint32_t at) {
    // A set may be empty, but a member may not be index 0: a lookup walks real namespaces, and a
    // null among them is refused here rather than met later.
    const uint32_t members = readCount();
    NamespaceSet* set = NamespaceSet::create(m_core->gc(), members);
    for (uint32_t j = 0; j < members; ++j) {
      Namespace* ns = parseNamespaceRef();
      if (!ns) refuse(kIllegalNamespaceValue);
      set->initAt(j, ns);
      // A set that holds the unnamed public namespace also finds dynamic
      // properties, which live in no namespace of their own.
      if (ns->isPublic() && ns->uri()->length() == 0) set->markContainsUnnamedPublic();
    }
    if (m_dump) m_dump->cpoolNamespaceSet(at, i, set);
    return set;
  });
}

void AbcParser::parseMultinames() {
  const uint32_t count = readCount();
  // Set before the entries are read, and kept in the parser, since later phases compare their
  // multiname indexes with it. The entries themselves are not built: the switch proves the
  // operands and steps over them, and just the position is stored, relative to the pool's base.
  m_multinameCount = count;
  if (count) m_pool->multinameOffsets.add(0);
  std::vector<uint32_t> typeNames;  // entry index, base index, parameter index
  for (uint32_t i = 1; i < count; ++i) {
    m_pool->multinameOffsets.add(offset() - m_pool->base);
    const uint8_t kind = readU8();
    switch (kind) {
      case kMultinameQName:
      case kMultinameQNameA:
        parseNamespaceRef();
        checkStringIndex(readU30());
        break;
      case kMultinameMultiname:
      case kMultinameMultinameA:
        checkStringIndex(readU30());
        checkNamespaceSetIndex();
        break;
      case kMultinameRTQName:
      case kMultinameRTQNameA:
        checkStringIndex(readU30());
        break;
      // These kinds have no operands, since both the name and the namespace come from the stack at
      // run time. Reading anything here would shift all later entries.
      case kMultinameRTQNameL:
      case kMultinameRTQNameLA:
        break;
      case kMultinameMultinameL:
      case kMultinameMultinameLA:
        checkNamespaceSetIndex();
        break;
      case kMultinameTypeName: {
        // The base is compared with the full count, not with i, so it may be an entry further on
        // whose kind isn't known yet. That is why the triple is put aside and judged by
        // checkTypeNames after the loop.
        const uint32_t base = readU30();
        if (base == 0 || base >= count) refuseIndex(kPoolIndexOutOfRange, base, count);
        if (readU30() != kTypeNameParameterCount) refuse(kCorruptByteCode);
        // The parameter is resolved by index later, without a range check.
        const uint32_t parameter = readU30();
        if (parameter >= count) refuseIndex(kPoolIndexOutOfRange, parameter, count);
        typeNames.insert(typeNames.end(), {i, base, parameter});
        break;
      }
      default:
        refuse(kPoolEntryWrongKind, decimal(i));
    }
  }
  // Must run before the dump below, because the dump decodes the names and so follows the bases of
  // type names.
  checkTypeNames(typeNames);
  if (!m_dump) return;
  for (uint32_t i = 1; i < count; ++i) {
    Multiname name;
    m_pool->parseMultiname(i, name);
    m_dump->cpoolMultiname(m_pool->multinameOffsets[i], i, *m_pool->multinamePosition(i), name);
  }
}

// A type name is decoded by decoding its base into the same record, and its
// parameter is resolved as a type of its own: a base that is a type name, or
// a chain of parameters that comes back to itself, would recurse forever.
void AbcParser::checkTypeNames(const std::vector<uint32_t>& typeNames) {
  if (typeNames.empty()) return;
  std::vector<uint32_t> parameterOf(m_multinameCount, 0);  // 0: not a type name
  // The parameter is stored plus one, so that parameter 0 can be told from "not a type name": a
  // type name with parameter 0 stores 1, one with parameter 6 stores 7.
  for (size_t k = 0; k < typeNames.size(); k += 3) parameterOf[typeNames[k]] = typeNames[k + 2] + 1;
  for (size_t k = 0; k < typeNames.size(); k += 3) {
    if (parameterOf[typeNames[k + 1]]) refuse(kPoolEntryWrongKind, decimal(typeNames[k]));
  }
  std::vector<uint8_t> state(m_multinameCount, 0);  // 1: on the current chain, 2: checked
  // Follows parameters until it meets a plain name or an entry already seen. If entry 4 has
  // parameter 6 and entry 6 has parameter 4, the walk marks 4, then 6, and comes back to 4 with
  // state 1: a loop, refused. If 6 has parameter 2, a plain name, the walk ends at 2 and both
  // entries become checked.
  for (size_t k = 0; k < typeNames.size(); k += 3) {
    uint32_t at = typeNames[k];
    while (parameterOf[at] && state[at] == 0) {
      state[at] = 1;
      at = parameterOf[at] - 1;
    }
    if (parameterOf[at] && state[at] == 1) refuse(kCorruptByteCode);
    // Marks the finished chain as checked. If it stayed at 1, another type name leading into the
    // same entries would be taken for a loop; with 2 the walk stops there, so no entry is walked
    // through twice.
    for (at = typeNames[k]; parameterOf[at] && state[at] == 1; at = parameterOf[at] - 1) state[at] = 2;
  }
}

// ---- methods and metadata ----

void AbcParser::parseMethodInfos() {
  const uint32_t count = readU30();
  // Even a block without methods must have a byte left, since the metadata count follows. With
  // count 0, room is 1, and an exhausted block is refused here.
  const uint32_t room = count ? count : 1;
  if (room > bytesLeft()) refuse(kCorruptByteCode);
  m_pool->methods.ensureCapacity(room);
  // One empty place per method is made up front, because parseMethodBodies and registerDebugInfo
  // store records by method index, in whatever order the bodies come.
  if (m_core->debugger()) {
    m_pool->debuggerRecords.ensureCapacity(count);
    for (uint32_t i = 0; i < count; ++i) m_pool->debuggerRecords.add(nullptr);
  }
  const bool names = m_core->methodNamesEnabled;
  if (m_dump) m_dump->count("method_count", count);
  const uint8_t* first = m_pos;
  for (uint32_t i = 0; i < count; ++i) {
    // The method keeps this position, the start of its signature, so that it can be read again
    // later. That is why parameter types are checked here but collected just for the dump.
    const uint8_t* start = m_pos;
    const uint32_t paramCount = readU30();
    Multiname returnType;
    const bool typedReturn = parseTypeName(returnType) != 0;
    std::vector<Multiname> params;
    for (uint32_t j = 0; j < paramCount; ++j) {
      Multiname type;
      parseTypeName(type);
      if (m_dump) params.push_back(type);
    }
    const uint32_t nameIndex = readU30();
    checkStringIndex(nameIndex);
    const uint8_t flagByte = readU8();
    uint32_t flags = flagByte;

    const AotNativeMethodEntry* native = nullptr;
    const AotMethodEntry* compiled = nullptr;
    // The flag set in the block itself asks for a native function, which must be in the binding at
    // this method's index. A method without it may have compiled code; it then gets the same flag
    // here, as it too is entered natively. The dump prints flagByte, so it shows the flags as the
    // block has them.
    if (flags & MethodInfo::NATIVE_ENTRY) {
      if (i >= m_binding->nativeMethodCount || !m_binding->nativeMethods[i])
        refuse(kNativeMethodInLoadedCode);
      native = m_binding->nativeMethods[i];
    } else if (m_binding->methodTable.isCompiled(i)) {
      compiled = &m_binding->methodTable.entries[i];
      flags |= MethodInfo::NATIVE_ENTRY;
    }
    if (flags & MethodInfo::HAS_OPTIONAL) {
      // Defaults belong to the trailing parameters, so there can't be more of them than
      // parameters: with 3 parameters, 1 to 3 are accepted. A count of 0 contradicts the flag and
      // is refused.
      const uint32_t optionCount = readU30();
      if (optionCount == 0 || optionCount > paramCount) refuse(kCorruptByteCode);
      for (uint32_t k = 0; k < optionCount; ++k) {
        readU30();
        readU8();
      }
    }
    if (flags & MethodInfo::HAS_PARAM_NAMES) {
      for (uint32_t k = 0; k < paramCount; ++k) readU30();
    }

    MethodInfo* method = MethodInfo::create(m_pool, int32_t(i), start, flags);
    if (native) method->setNativeImpl(nativeThunkOfEntry(native), native->handler, native->adjustment);
    if (compiled) method->setCompiledImpl(aotCompiledThunkFor(compiled), compiled->function);
    if (names) m_pool->setMethodNameRef(i, int32_t(nameIndex));
    m_pool->methods.add(method);
    if (m_dump) {
      m_dump->method(uint32_t(start - first), i, typedReturn ? &returnType : nullptr, params, nameIndex,
                     nameIndex ? m_pool->getString(nameIndex) : nullptr, flagByte);
    }
  }
}

void AbcParser::parseMetadataInfos() {
  const uint32_t count = readCount();
  m_pool->metadataCount = count;
  m_pool->metadataPositions.ensureCapacity(count);
  m_metadataNames.assign(count, nullptr);
  // Tells parseTraits that the names can be used, even if there are none; an index in a trait is
  // then compared with metadataCount.
  m_haveMetadataNames = true;
  if (m_dump) m_dump->count("metadata_count", count);
  for (uint32_t i = 0; i < count; ++i) {
    m_pool->metadataPositions.add(offset());
    const uint32_t nameIndex = readU30();
    if (nameIndex == 0 || nameIndex >= m_pool->stringCount) {
      refuseIndex(kPoolIndexOutOfRange, nameIndex, m_pool->stringCount);
    }
    m_metadataNames[i] = m_pool->getString(nameIndex);
    const uint32_t items = readU30();
    std::vector<uint32_t> keysAndValues;
    for (uint32_t k = 0; k < 2 * uint64_t(items); ++k) {
      const uint32_t index = readU30();
      // Keys and values are string indexes that readers decode unchecked.
      checkStringIndex(index);
      if (m_dump) keysAndValues.push_back(index);
    }
    if (m_dump) m_dump->metadata(m_metadataNames[i], keysAndValues);
  }
}

// ---- classes and scripts ----

bool AbcParser::parseInstanceInfos() {
  const uint32_t count = readU30();
  // Kept for parseClassInfos: the class section has no count of its own and holds exactly one
  // entry per instance, in the same order.
  m_classCount = count;
  if (m_dump) m_dump->count("class_count", count);
  if (!count) return true;
  if (count > bytesLeft()) refuse(kCorruptByteCode);
  m_pool->classes.ensureCapacity(count);
  m_instances.ensureCapacity(count);
  const uint8_t* first = m_pos;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* start = m_pos;
    Multiname name;
    resolveQName(name);
    Namespace* ns = name.namespaceOrNull();
    Traits* base = resolveTypeIndex(readU30());
    if (base) {
      // Function may be extended by a builtin block but not by any other. While the first block is
      // being parsed these core slots may be null; base is known to be non-null here, so the
      // comparisons simply fail.
      const bool finalBase = base->isFinal() || base == coreTraits(kBuiltinClass) ||
                             (base == coreTraits(kBuiltinFunction) && !m_pool->isBuiltin);
      if (finalBase) {
        if (m_dump) m_dump->cannotExtendFinal(name, base);
        refuse(kExtendsFinalClass, name.format(m_core));
      }
      if (base->isInterface()) refuse(kCannotExtend, name.format(m_core), base->formatName(m_core));
    }
    const uint8_t flags = readU8();
    Namespace* protectedNs = (flags & kInstanceProtectedNs) ? parseNamespaceRef() : nullptr;
    const uint32_t interfaceCount = readU30();
    if (interfaceCount >= kInstanceInterfaceLimit) refuse(kCorruptByteCode);
    std::vector<Traits*> interfaces;
    for (uint32_t j = 0; j < interfaceCount; ++j) {
      const uint32_t index = readU30();
      Traits* type = resolveTypeIndex(index);
      if (!type || !type->isInterface()) {
        // An interface entry of index 0 has no name to decode, so the message shows "*" for it.
        String* typeName = newConstantString(m_core, "*");
        if (index) {
          Multiname typeMultiname;
          m_pool->parseMultiname(index, typeMultiname);
          typeName = typeMultiname.format(m_core);
        }
        refuse(kCannotImplement, name.format(m_core), typeName);
      }
      interfaces.push_back(type);
    }
    const uint32_t iinitIndex = readU30();
    MethodInfo* iinit = methodAt(iinitIndex);

    uint32_t size = kScriptObjectInstanceSize;
    uint32_t slots = kScriptObjectInstanceSize;
    const AotNativeClassEntry* native =
        i < m_binding->nativeClassCount ? m_binding->nativeClasses[i] : nullptr;
    if (native && native->instanceSize) {
      size = native->instanceSize;
      slots = native->instanceSlotOffset;
      placeAfterBaseSlots(base, &size, &slots);
    } else {
      // An instance of a subclass is made with the native type of its nearest ancestor that has
      // more than a plain ScriptObject. The first larger base therefore gives both the size and
      // the slot offset. If there is none, both stay at the plain object's size, and the slots
      // follow directly after it.
      for (Traits* t = base; t; t = t->base) {
        if (t->sizeofInstance() > kScriptObjectInstanceSize) {
          size = t->sizeofInstance();
          slots = t->offsetofSlots();
          break;
        }
      }
    }
    if (m_dump) m_dump->instance(uint32_t(start - first), i, name, base, interfaceCount, iinitIndex);
    const bool isInterface = flags & kInstanceInterface;
    Traits* traits = parseTraits(size, slots, base, ns, name.name(), nullptr, start,
                                 isInterface ? kTraitsInterface : kTraitsInstance, protectedNs);
    if (!traits) return false;
    // The first class without a base, met while the core has no Object yet, is Object itself. It
    // is entered inside the loop, so the test fails for the instances after it.
    if (!base && !coreTraits(kBuiltinObject)) {
      m_core->builtinTraits().traits[kBuiltinObject] = traits;
      traits->builtinType = kBuiltinObject;
    }
    if (!(flags & kInstanceSealed)) traits->setFlag(Traits::kDynamic);
    if (flags & kInstanceFinal) traits->setFlag(Traits::kFinal);
    if (isInterface && base) refuse(kCannotExtend, name.format(m_core), base->formatName(m_core));
    // Comes after parseTraits, so that an initializer which is also listed as one of the class's
    // methods is found to be bound already and refused.
    bindInitializer(iinit, traits);
    m_instances.add(traits);
    if (m_dump) m_dump->interfaces(interfaces);
    // An unnamed class has nothing to be found by.
    if (name.name() && ns && !(m_domain && m_domain->getNamedTraits(name.name(), ns, true)) &&
        !m_pool->getNamedClass(name)) {
      // The first definition of a name is kept; a later one in the domain or the pool does not
      // replace it. Entering it within the loop lets the instances that follow name this class as
      // their base.
      m_pool->addNamedClass(name.name(), ns, traits);
    }
  }
  return true;
}

void AbcParser::parseClassInfos() {
  const uint8_t* first = m_pos;
  for (uint32_t i = 0; i < m_classCount; ++i) {
    const uint8_t* start = m_pos;
    const uint32_t cinitIndex = readU30();
    MethodInfo* cinit = methodAt(cinitIndex);
    const AotNativeClassEntry* native =
        i < m_binding->nativeClassCount ? m_binding->nativeClasses[i] : nullptr;
    uint32_t size = kClassClosureInstanceSize;
    uint32_t slots = kClassClosureInstanceSize;
    if (native && native->classSize) {
      size = native->classSize;
      slots = native->classSlotOffset;
    }
    // The two halves of a class are paired by position: entry i here belongs to instance i.
    // m_instances must not be reordered or have gaps.
    Traits* itraits = m_instances[i];
    // The class object's type is named after its instances: "Point" gives "Point$". An unnamed
    // class uses the core's null string for the first part.
    String* instanceName = itraits->name() ? itraits->name() : m_core->nullString();
    String* name = m_core->internString(String::concatStrings(instanceName, newConstantString(m_core, "$")));
    if (m_dump) m_dump->classInfo(uint32_t(start - first), i, itraits->ns(), itraits->name(), cinitIndex);
    Traits* traits = parseTraits(size, slots, coreTraits(kBuiltinClass), itraits->ns(), name, nullptr, start,
                                 kTraitsClass, itraits->protectedNamespace());
    // The generated class tables give each creator its real type.
    traits->nativeClassCreator = native ? reinterpret_cast<NativeClassCreator>(native->creator) : nullptr;
    bindInitializer(cinit, traits);
    traits->itraits = itraits;
    traits->setFlag(Traits::kDynamic);
    traits->setFlag(Traits::kFinal);
    // Added after the class's own traits list has been read, so the length of this list is the
    // number of finished classes. parseTraits uses it to refuse a reference to a class that isn't
    // ready.
    m_pool->classes.add(traits);
  }
}

bool AbcParser::parseScriptInfos() {
  const uint32_t count = readU30();
  if (m_dump) m_dump->count("script_count", count);
  if (!count) return true;
  if (count > bytesLeft()) refuse(kCorruptByteCode);
  m_pool->scripts.ensureCapacity(count);
  const AotAbcDescriptor* descriptor = m_binding->descriptor;
  Namespace* publicNs = m_core->versionedNamespace(m_core->publicNamespace(), m_pool->api);
  const uint8_t* first = m_pos;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* start = m_pos;
    const uint32_t initIndex = readU30();
    MethodInfo* init = methodAt(initIndex);
    // Checked before the traits list is read, because parseTraits already enters the script's
    // definitions in the domain under this method. bindInitializer checks once more, since the
    // list itself could have claimed the method.
    checkUnbound(init);
    if (m_dump) m_dump->script(uint32_t(start - first), i, initIndex);
    Traits* traits =
        parseTraits(kScriptObjectInstanceSize, kScriptObjectInstanceSize, coreTraits(kBuiltinObject),
                    publicNs, m_core->constant(kGlobalString), init, start, kTraitsScript, nullptr);
    if (!traits) return false;
    traits->setFlag(Traits::kDynamic);
    traits->setFlag(Traits::kFinal);
    bindInitializer(init, traits);
    m_pool->scripts.add(traits);
    // Gives the compiled code the traits of its script, by script index. The cells belong to the
    // descriptor and may be absent or fewer than the block's scripts, hence both tests.
    if (descriptor && descriptor->scriptCells && i < descriptor->scriptCount)
      descriptor->scriptCells[i] = traits;
  }
  return true;
}

// ---- traits lists ----

// A native class's slots live inside its native part, after its C++
// fields. A native subclass whose C++ type adds no fields to its base's
// ends where the base's slots begin: the base's whole native part is its
// own, and its own slots follow. (One that added fields lies over the
// base's slots: such a type must keep its fields in the base instead.)
void AbcParser::placeAfterBaseSlots(const Traits* base, uint32_t* size, uint32_t* slots) {
  // There is nothing to step over unless the base has a slot area, which runs from its slot offset
  // to its size. If the offset is 0 or not below the size, the native sizes stand as given.
  if (!base || !base->offsetofSlots() || base->offsetofSlots() >= base->sizeofInstance()) return;
  if (!*slots && *size == base->sizeofInstance()) return;  // the base's own native type
  // Take a base of size 64 with slots from 48. A subclass of size 56 with slots from 48 ends its
  // fields at 48, so it matches: its 8 slot bytes move behind the base, giving slots 64 and size
  // 72. A subclass of size 48 without slots also matches and gets slots 48 and size 64.
  const uint32_t fieldsEnd = *slots ? *slots : *size;
  if (fieldsEnd != base->offsetofSlots()) return;
  // Has to be worked out before the two values are overwritten, as it needs both in their old
  // form.
  const uint32_t ownSlotBytes = *slots ? *size - *slots : 0;
  *slots = *slots ? base->sizeofInstance() : base->offsetofSlots();
  *size = base->sizeofInstance() + ownSlotBytes;
}

// Reads one traits list, whoever owns it: instance, class, script or activation. It checks each
// trait and binds the methods and classes it names. The traits object keeps position, so the
// owner's entry can be found again. A non-null script marks a script's list, the case in which
// names are entered in the domain.
Traits* AbcParser::parseTraits(uint32_t sizeofInstance, uint32_t offsetofSlots, Traits* base, Namespace* ns,
                               String* name, MethodInfo* script, const uint8_t* position, uint8_t posType,
                               Namespace* protectedNs) {
  const uint32_t count = readCount();
  Traits* traits = Traits::create(m_pool, base, sizeofInstance, offsetofSlots, position,
                                  static_cast<TraitsPosType>(posType));
  traits->setNamespace(ns);
  traits->setName(name);
  traits->setProtectedNamespace(protectedNs);
  if (m_dump) m_dump->traitCount(count);
  const bool names = m_core->methodNamesEnabled;

  for (uint32_t t = 0; t < count; ++t) {
    Multiname traitName;
    const uint32_t nameIndex = resolveQName(traitName);
    const uint8_t kindByte = readU8();
    const uint8_t kind = traitKindOf(kindByte);
    const uint8_t attributes = traitAttributesOf(kindByte);
    // Must come before the kind is used to choose the layout, since the fields after the id depend
    // on it.
    if (kind == kTraitFunction || kind > kTraitConst) refuse(kUnsupportedTraitKind, decimal(kind));
    const bool slotKind = isSlotTraitKind(kind);
    const uint32_t id = readU30();                     // slot id or (unused) dispatch id
    const uint32_t second = slotKind ? 0 : readU30();  // method or class index
    Multiname type;
    uint32_t valueIndex = 0;
    bool typed = false;
    if (slotKind) {
      typed = parseTypeName(type) != 0;
      // The byte giving the value's kind is present just for a nonzero index. Reading it for 0
      // would take the first byte of whatever comes next.
      valueIndex = readU30();
      if (valueIndex) readU8();
    }

    const uint8_t* metadataPos = m_pos;
    bool needsDxns = false;
    std::vector<uint32_t> metadata;
    if (attributes & kTraitMetadata) {
      const uint32_t metadataCount = readU30();
      for (uint32_t k = 0; k < metadataCount; ++k) {
        const uint32_t index = readU30();
        if (!m_haveMetadataNames || index >= m_pool->metadataCount) refuse(kCorruptByteCode);
        // Compares pointers, not characters, so it depends on the pool handing out the core's own
        // String for this text. The result is needed below for the method's flags, so the metadata
        // has to be read before the method is bound.
        if (m_metadataNames[index] == m_core->constant(kNeedsDxnsString)) needsDxns = true;
        if (m_dump) metadata.push_back(index);
      }
    }
    if (m_dump) {
      // The dump comes before the index checks, so that the offending trait is still printed. For
      // that reason a class index is tested here too, and one beyond the list is shown without a
      // type.
      if (slotKind) {
        m_dump->slotTrait(kind == kTraitConst, traitName, id, valueIndex, typed ? &type : nullptr);
      } else if (kind == kTraitClass) {
        m_dump->classTrait(traitName, id,
                           second < m_pool->classes.length() ? m_pool->classes[second] : nullptr);
      } else {
        m_dump->methodTrait(kind, traitName, id, second, attributes);
      }
      for (uint32_t index : metadata) m_dump->traitMetadata(m_metadataNames[index]);
    }

    if (script && (slotKind || kind == kTraitClass)) addScriptDefinition(traitName, script);
    if (kind == kTraitClass) {
      if (second >= m_classCount) refuseIndex(kClassIndexBeyondCount, second, m_classCount);
      // The list grows as parseClassInfos finishes each class. While class 2 is being read its
      // length is 2, so a trait may refer to classes 0 and 1 but not to 2 itself or a later one.
      // Scripts come after the loop and can refer to them all.
      if (second >= m_pool->classes.length()) refuse(kClassUsedBeforeDefinition, decimal(second));
      Traits* classTraits = m_pool->classes[second];
      Namespace* traitNs = traitName.namespaceOrNull();
      if (script && traitName.name() && traitNs && m_domain &&
          !m_domain->getNamedTraits(traitName.name(), traitNs, true)) {
        m_domain->addNamedTraits(traitName.name(), m_core->compatibleNamespace(traitNs),
                                 classTraits->itraits);
      }
      if (attributes & kTraitMetadata)
        (script ? classTraits->itraits : classTraits)->metadataPos = metadataPos;
    } else if (kind >= kTraitMethod && kind <= kTraitSetter) {
      MethodInfo* method = methodAt(second);
      // The sign tells two kinds of name apart: parseMethodInfos stores the string index as a
      // positive number, and this stores the trait's multiname index as a negative one. A trait
      // with multiname 7 replaces the earlier reference by -7.
      if (names) m_pool->setMethodNameRef(second, -int32_t(nameIndex));
      if (!method->bindToTraits(traits)) refuse(kCorruptByteCode);
      uint32_t flags = kind == kTraitGetter   ? uint32_t(MethodInfo::IS_GETTER)
                       : kind == kTraitSetter ? uint32_t(MethodInfo::IS_SETTER)
                                              : 0u;
      if (attributes & kTraitFinal) flags |= MethodInfo::IS_FINAL;
      if (attributes & kTraitOverride) flags |= MethodInfo::IS_OVERRIDE;
      if (needsDxns) flags |= MethodInfo::NEEDS_DXNS;
      method->setFlags(flags);
    }
  }
  return traits;
}

void AbcParser::addScriptDefinition(const Multiname& name, MethodInfo* script) {
  Namespace* ns = name.namespaceOrNull();
  // Names without a name or namespace can never be looked up; the tables
  // take neither.
  if (!name.name() || !ns) return;
  // A definition in such a namespace stays in the pool and is not offered to the domain. The list
  // is extended first and its new length is stored, so the first script is recorded as 1, the
  // second as 2, and an entry holds no 0.
  if (atomIsNull(ns->prefix())) {
    m_pool->privateScriptMethods.add(script);
    m_pool->privateScripts.add(name.name(), ns, m_pool->privateScriptMethods.length());
    return;
  }
  // The first script to define a name keeps it. Without a domain there is no table to enter the
  // name in, and it is dropped.
  if (!m_domain || domainScript(m_domain, name.name(), ns)) return;
  // Under every version that sees the definition, not only its own.
  m_domain->addNamedScript(name.name(), m_core->compatibleNamespace(ns), script);
}

// ---- method bodies ----

void AbcParser::parseMethodBodies() {
  const uint32_t count = readU30();
  if (m_dump) m_dump->count("bodies_count", count);
  if (count < 1) return;
  const uint8_t* first = m_pos;
  for (uint32_t b = 0; b < count; ++b) {
    const uint8_t* start = m_pos;
    const uint32_t methodIndex = readU30();
    MethodInfo* method = methodAt(methodIndex);
    const uint8_t* bodyPos = m_pos;
    uint32_t fields[6];  // max_stack, local_count, init and max scope depth, code_length, exception_count
    // Five numbers stand before the code; the sixth, the exception count, stands after it, so it
    // is read once the code has been passed over.
    for (int k = 0; k < 5; ++k) fields[k] = readU30();
    const uint32_t codeLength = fields[4];
    // A body without code is accepted for a method that needs an activation, where the body serves
    // to carry the activation's traits list.
    if (codeLength == 0 && !method->hasFlag(MethodInfo::NEED_ACTIVATION)) {
      refuse(kInvalidCodeLength, decimal(codeLength));
    }
    // The code must end before the block does, not at its end, because the exception count still
    // has to follow.
    if (codeLength >= bytesLeft()) refuse(kCorruptByteCode);
    m_pos += codeLength;
    const uint32_t exceptionCount = readU30();
    fields[5] = exceptionCount;
    if (exceptionCount) method->setFlags(MethodInfo::HAS_EXCEPTIONS);
    if (m_dump) m_dump->body(uint32_t(start - first), methodIndex, fields);
    for (uint32_t e = 0; e < exceptionCount; ++e) {
      const uint32_t from = readU30();
      const uint32_t to = readU30();
      const uint32_t target = readU30();
      Multiname type;
      const bool typed = parseTypeName(type) != 0;
      const uint32_t nameIndex = readU30();
      Multiname variable;
      // Index 0 means the handler names no variable; another index is compared with the multiname
      // count before the pool decodes it.
      if (nameIndex) {
        if (nameIndex >= m_multinameCount) refuseIndex(kPoolIndexOutOfRange, nameIndex, m_multinameCount);
        m_pool->parseMultiname(nameIndex, variable);
      }
      if (m_dump)
        m_dump->exception(e, from, to, target, typed ? &type : nullptr, nameIndex ? &variable : nullptr);
    }

    // Such a method may have a body merely as the carrier of its activation traits. These are
    // read, which also moves the cursor to the next body, and the rest is left out: no body
    // position and no debugger record is set.
    if (method->hasFlag(MethodInfo::NATIVE_ONLY)) {
      if (!method->hasFlag(MethodInfo::NEED_ACTIVATION))
        refuse(kNativeMethodWithBody, methodDisplayName(method));
      parseActivation(method, methodIndex);
      continue;
    }
    // The owner is known by now because the instance, class and script sections were read first
    // and bound their methods.
    Traits* declaring = method->declaringTraits();
    if (declaring && declaring->isInterface()) refuse(kInterfaceMethodWithBody, methodDisplayName(method));
    if (m_core->debugger()) {
      // The depth the method itself may use: an initial depth of 4 and a maximum of 9 give 5. Both
      // are converted to signed numbers first, so a maximum below the initial depth gives a
      // negative result instead of a huge one.
      const int32_t scopeDepthSpan = int32_t(fields[3]) - int32_t(fields[2]);
      m_pool->debuggerRecords.set(
          methodIndex, MethodDebugRecord::create(m_core, int32_t(codeLength), fields[1], scopeDepthSpan));
    }
    // A stored position is the sign that a body was already seen, so this test has to stand before
    // setBody.
    if (method->body()) refuse(kDuplicateMethodBody, methodDisplayName(method));
    method->setBody(bodyPos);
    const uint8_t* traitsPos = m_pos;
    // For a method that needs an activation the count is not looked at, so even an empty list
    // gives it one. Otherwise a count of 0 has been consumed and the body is finished, while
    // another count puts the cursor back, since parseTraits reads the count itself.
    if (method->hasFlag(MethodInfo::NEED_ACTIVATION) || readU30() != 0) {
      m_pos = traitsPos;
      parseActivation(method, methodIndex);
    }
  }
}

void AbcParser::parseActivation(MethodInfo* method, uint32_t methodIndex) {
  // The name and namespace are for display, so they stay null when method names are off or the
  // method has none.
  String* name = nullptr;
  Namespace* ns = nullptr;
  if (m_core->methodNamesEnabled) {
    if (String* methodName = method->getMethodName()) {
      name = m_core->internString(methodName);
      ns = m_core->versionedNamespace(m_core->publicNamespace(), m_pool->api);
    }
  }
  Traits* traits = parseTraits(kScriptObjectInstanceSize, kScriptObjectInstanceSize, nullptr, ns, name,
                               nullptr, m_pos, kTraitsActivation, nullptr);
  traits->setFlag(Traits::kFinal);
  method->setActivation(traits);
  const AotAbcDescriptor* descriptor = m_binding->descriptor;
  // Compiled code finds the activation's traits in the cell of its method index. The limit is the
  // method table's count, as the cells are numbered like that table.
  if (descriptor && descriptor->activationCells && methodIndex < descriptor->methodTable.count) {
    descriptor->activationCells[methodIndex] = traits;
  }
}

}  // namespace velmora
