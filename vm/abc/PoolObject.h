// PoolObject: the run-time form of one byte-code block: its constant pools,
// methods, classes and scripts, and the tables that turn the block's
// indexes into values. Strings are decoded and interned the first time they
// are asked for; multinames are parsed from the block's bytes every time,
// into a record the caller provides (compiled code keeps its parsed names
// in `nameCache`, vm/abc/aot/helpers/AotNameCache.h).
//
// Invariants: the buffer `code` stays alive (and its bytes valid) as long as
// the pool. A string-table word is either a block position (tagged, see
// StringRef) or a decoded, interned, sticky String; the table is a root
// range, so a decoded string lives as long as the pool. Positions stored in
// the pool's tables are byte offsets from the block's first byte.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "gc/containers/List.h"
#include "vm/abc/AbcFormat.h"
#include "vm/core/values/Atom.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/names/MultinameHashtable.h"

namespace velmora {

class AvmCore;
struct AotNameCache;
class Domain;
class MethodDebugRecord;
class MethodInfo;
class Multiname;
class Namespace;
class NamespaceSet;
class ScriptBufferImpl;
class String;
class Toplevel;
class Traits;
struct AotAbcDescriptor;

class PoolObject : public gc::GCFinalizedTracedObject {
 public:
  // One string-table word: a block position (offset << 1 | 1) or a
  // String pointer (8-aligned, bit 0 clear). Zero: neither (index 0).
  class StringRef {
   public:
    static uintptr_t fromPosition(uint32_t offset) { return (uintptr_t(offset) << 1) | 1; }
    static uintptr_t fromString(String* string) { return reinterpret_cast<uintptr_t>(string); }
    static bool isPosition(uintptr_t word) { return word & 1; }
    static uint32_t position(uintptr_t word) { return uint32_t(word >> 1); }
    static String* string(uintptr_t word) {
      return isPosition(word) ? nullptr : reinterpret_cast<String*>(word);
    }
  };

  // The root whose range is the string table (malloc memory); destroying it
  // frees the table and unregisters the root.
  class ConstantStrings final : public gc::GCRoot {
   public:
    explicit ConstantStrings(gc::GC* gc) : gc::GCRoot(gc, nullptr, 0) {}
    ~ConstantStrings() override;
    // Replaces the table with count zeroed words (one retry after asking
    // the heap for memory, then the out-of-memory abort).
    void allocate(uint32_t count);

    uintptr_t* table = nullptr;
    uint32_t count = 0;
  };

  // Allocated with new (gc) PoolObject(...); enters
  // the core's live-pool list. base: offset of the byte after the version.
  PoolObject(AvmCore* core, ScriptBufferImpl* buffer, uint32_t base, uint32_t api);
  ~PoolObject() override;
  static PoolObject* create(AvmCore* core, ScriptBufferImpl* buffer, uint32_t base, uint32_t api);

  // ---- strings ----
  void allocateStringTable(uint32_t count);
  // Records the string section bounds (offsets from the block start).
  void setStringBounds(uint32_t start, uint32_t end) { stringStart = start, stringEnd = end; }
  // Records the string of index at the position of its length prefix.
  void setStringPosition(uint32_t index, uint32_t offset);
  // 0 < index < stringCount (the caller guarantees the range).
  String* getString(uint32_t index);
  // Null for index 0 or out of range.
  String* getStringOrNull(uint32_t index) {
    return index && index < stringCount ? getString(index) : nullptr;
  }
  // The table word of an index (for tests of the two forms).
  uintptr_t stringTableWord(uint32_t index) const { return constantStrings->table[index]; }

  // ---- names ----
  void parseMultiname(const uint8_t* position, Multiname& name);
  void parseMultiname(uint32_t index, Multiname& name) { parseMultiname(multinamePosition(index), name); }
  const uint8_t* multinamePosition(uint32_t index) const;
  // With a toplevel: #1032 for index 0 or out of range; #1033 for a non-QName
  // in a block that is not builtin. Without: false for the non-QName.
  [[nodiscard]] bool resolveQNameAt(uint32_t index, Multiname& name, Toplevel* toplevel);

  // ---- defaults ----
  Atom getLegalDefaultValue(Toplevel* toplevel, uint32_t index, uint8_t kind, Traits* type);
  static bool isLegalDefault(uint32_t builtinType, Atom value);

  // ---- types ----
  Traits* getTraits(const Multiname& name, Toplevel* toplevel, bool recursive = true);
  Traits* resolveTypeName(uint32_t index, Toplevel* toplevel, bool voidAllowed);
  Traits* resolveParameterizedType(Toplevel* toplevel, Traits* base, Traits* parameter);
  // The pool's own class table (classes the domain does not define).
  void addNamedClass(String* name, Namespace* ns, Traits* traits);
  [[nodiscard]] Traits* getNamedClass(const Multiname& name) const;

  // ---- metadata and method names ----
  bool hasMetadataNamed(const uint8_t* position, String* name);
  // The name of a method: 0 or more a string index, below 0 the negated
  // multiname index of the trait that named it.
  void setMethodNameRef(uint32_t methodIndex, int32_t reference);
  String* getMethodNameString(uint32_t methodIndex);

  // ---- block access ----
  const uint8_t* bytes() const;
  uint32_t length() const;
  const uint8_t* at(uint32_t offset) const { return bytes() + offset; }
  uint32_t offsetOf(const uint8_t* position) const { return uint32_t(position - bytes()); }

  AvmCore* const core;
  gc::DataList<int32_t> cpoolInt;
  gc::DataList<uint32_t> cpoolUInt;
  gc::PointerList<double*> cpoolDouble;  // 8-byte pointer-free cells
  gc::PointerList<Namespace*> cpoolNs;   // counted; index 0 null
  gc::PointerList<NamespaceSet*> cpoolNsSet;
  Atom* intDefaults = nullptr;  // collected, made on first use
  Atom* uintDefaults = nullptr;
  gc::DataList<uint32_t> multinameOffsets;  // from `base`
  gc::DataList<uint32_t> metadataPositions;
  Domain* domain = nullptr;
  uint32_t metadataCount = 0;
  uint32_t intCount = 0, uintCount = 0, doubleCount = 0, stringCount = 0, nsCount = 0, nsSetCount = 0;
  uint32_t version = 0;
  MultinameHashtable classTable;  // value: 1 + index in classTableTraits
  gc::PointerList<Traits*> classTableTraits;
  MultinameHashtable privateScripts;  // value: 1 + index in privateScriptMethods
  gc::PointerList<MethodInfo*> privateScriptMethods;
  ScriptBufferImpl* const code;
  const uint32_t base;
  uint32_t stringStart = 0, stringEnd = 0;
  ConstantStrings* const constantStrings;
  gc::PointerList<Traits*> classes;
  gc::PointerList<Traits*> scripts;
  gc::PointerList<MethodInfo*> methods;
  // By method index, null where none; sized only while the core has a
  // debugger.
  gc::PointerList<MethodDebugRecord*> debuggerRecords;
  gc::DataList<int32_t> methodNames;
  const uint32_t api;
  // The core's verbose setting when the pool was made (bit 2: the parse
  // dump), copied by the parser.
  uint32_t verbose = 0;
  bool isBuiltin = false;
  // The embedding's compatibility flag: the player sets it by the root
  // movie's version on the builtin pool and on each movie's pool.
  bool compatibilityFlag = false;
  const AotAbcDescriptor* descriptor = nullptr;
  // Compiled code's parsed names and bindings by multiname index; collected
  // memory, made on first use.
  AotNameCache* nameCache = nullptr;

 private:
  Atom cachedBoxedDefault(Atom*& cache, uint32_t count, uint32_t index, double value);
  // Raises the error when a toplevel is given; returns false otherwise.
  bool refuse(Toplevel* toplevel, ErrorClass errorClass, int32_t id, String* a1 = nullptr,
              String* a2 = nullptr);
};

}  // namespace velmora
