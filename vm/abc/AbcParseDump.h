// AbcParseDump: the line-by-line account of a block that the parser writes
// to the core's console while the parse bit (2) of the verbose setting is
// on. For diagnosis only: nothing reads it back. One method per line form,
// called in the order the parser reads the block.
//
// Invariant: every line ends with a line feed, except that a string
// constant's bytes are written raw, so the console's column follows them.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

class AvmCore;
class Multiname;
class Namespace;
class NamespaceSet;
class PrintWriter;
class String;
class Traits;

// The dump name of a constant kind (0 to 29; namespaces and multinames
// use it too), "" for none.
const char* constantKindName(uint32_t kind);

class AbcParseDump {
 public:
  explicit AbcParseDump(AvmCore* core);

  // Bit of the verbose setting that turns the dump on.
  static constexpr uint32_t kVerboseParse = 2;

  // "major=46 minor=16".
  static void version(PrintWriter& out, uint32_t versionWord);

  // ---- constant pools (offset from the pool's first entry; multinames
  // from the byte after the version word) ----
  void cpoolInt(uint32_t offset, uint32_t index, int32_t value);
  void cpoolUint(uint32_t offset, uint32_t index, uint32_t value);
  void cpoolDouble(uint32_t offset, uint32_t index, double value);
  void cpoolString(uint32_t offset, uint32_t index, const uint8_t* bytes, uint32_t length);
  void cpoolNamespace(uint32_t offset, uint32_t index, uint32_t kind, const Namespace* ns);
  void cpoolNamespaceSet(uint32_t offset, uint32_t index, const NamespaceSet* set);
  void cpoolMultiname(uint32_t offset, uint32_t index, uint32_t kind, const Multiname& name);

  // ---- methods and metadata ----
  void count(const char* label, uint32_t n);  // "method_count=3" and the like
  void method(uint32_t offset, uint32_t index, const Multiname* returnType,
              const std::vector<Multiname>& params, uint32_t nameIndex, String* name, uint32_t flags);
  void metadata(String* name, const std::vector<uint32_t>& keysAndValues);

  // ---- definitions ----
  void instance(uint32_t offset, uint32_t index, const Multiname& name, Traits* base, uint32_t interfaceCount,
                uint32_t iinit);
  void interfaces(const std::vector<Traits*>& list);
  void cannotExtendFinal(const Multiname& name, Traits* base);
  void classInfo(uint32_t offset, uint32_t index, const Namespace* ns, String* name, uint32_t cinit);
  void script(uint32_t offset, uint32_t index, uint32_t init);
  void body(uint32_t offset, uint32_t method, const uint32_t (&fields)[6]);
  void exception(uint32_t index, uint32_t from, uint32_t to, uint32_t target, const Multiname* type,
                 const Multiname* name);

  // ---- traits lists ----
  void traitCount(uint32_t n);
  void slotTrait(bool isConst, const Multiname& name, uint32_t slotId, uint32_t valueIndex,
                 const Multiname* type);
  void classTrait(const Multiname& name, uint32_t slotId, Traits* classTraits);
  void methodTrait(uint32_t kind, const Multiname& name, uint32_t dispId, uint32_t methodIndex,
                   uint32_t attributes);
  void traitMetadata(String* name);

 private:
  PrintWriter& line(uint32_t offset);     // "    " offset ":"
  void writeName(const Multiname* name);  // "*" for none
  void writeTraits(Traits* traits);       // "*" for none

  AvmCore* m_core;
  PrintWriter& m_out;
};

}  // namespace velmora
