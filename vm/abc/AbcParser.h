// AbcParser: reads one byte-code block (or the 24-byte stub that stands for a
// compiled block) and builds its PoolObject, one MethodInfo per method bound
// to its native handler or compiled function, and the Traits of every class,
// class side, script and activation, registering definitions in the pool,
// the domain and the descriptor's cells. Strings and multinames are only
// validated here; the pool decodes them on demand.
//
// Invariant: a movie's byte-code tag is the only untrusted binary input of
// the virtual machine. Every read is bounded by the block's end, every
// count by the bytes left, every index by its pool's count, and every
// refusal is a VerifyError raised through verifyError; nothing of a refused
// block is ever run, and no byte code is accepted to run at all (a method
// gets native or compiled code, or only the no-code entries).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gc/containers/List.h"
#include "vm/abc/AbcFormat.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"

namespace velmora {

class AbcParseDump;
class AvmCore;
class Domain;
class Namespace;
class PoolObject;
class ScriptBufferImpl;
class String;
class Toplevel;
class Traits;
struct AotAbcDescriptor;
struct AotBinding;
struct AotMethodEntry;
struct AotNativeMethodEntry;

class AbcParser {
 public:
  // Parses the buffer's block; throws VerifyError on every refusal. With a
  // binding the block is parsed with its natives and compiled code; without
  // one only a 24-byte stub whose digest names one of the core's stub
  // descriptors (AvmCore::stubDescriptorFor) is accepted.
  [[nodiscard]] static PoolObject* decodeAbc(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel,
                                             Domain* domain, const AotBinding* binding, uint32_t api);

  // Raises VerifyError id on the top level; without one, first writes
  // "VerifyError: Error #<id>" and the message to the console, since a
  // failed start-up block has no other witness. The one raising point of
  // the parser; the later error objects replace its value.
  [[noreturn]] static void verifyError(AvmCore* core, Toplevel* toplevel, int32_t id, String* arg1 = nullptr,
                                       String* arg2 = nullptr);

 private:
  AbcParser(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel, Domain* domain,
            const AotBinding* binding);
  ~AbcParser();

  [[nodiscard]] PoolObject* parse(uint32_t api);
  [[nodiscard]] static PoolObject* parseStub(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel,
                                             Domain* domain, uint32_t api);
  // After a stub's block is parsed, while the core has a debugger: the debug
  // records of the descriptor's debug-information table, if it has one,
  // appended to the debugger's files. Returns the pool.
  static PoolObject* registerDebugInfo(AvmCore* core, Toplevel* toplevel, PoolObject* pool);

  // ---- sections ----
  void parseCpool(uint32_t api);
  void parseIntegers();
  void parseDoubles();
  void parseStrings();
  void parseNamespaces();
  Namespace* parseNamespaceEntry(uint8_t kind, uint32_t index);
  template <class List, class Read>
  void readPool(List& list, uint32_t& poolCount, Read read);
  void parseNamespaceSets();
  void parseMultinames();
  void checkTypeNames(const std::vector<uint32_t>& typeNames);
  void parseMethodInfos();
  void parseMetadataInfos();
  [[nodiscard]] bool parseInstanceInfos();
  void parseClassInfos();
  [[nodiscard]] bool parseScriptInfos();
  void parseMethodBodies();
  static void placeAfterBaseSlots(const Traits* base, uint32_t* size, uint32_t* slots);
  Traits* parseTraits(uint32_t sizeofInstance, uint32_t offsetofSlots, Traits* base, Namespace* ns,
                      String* name, MethodInfo* script, const uint8_t* position, uint8_t posType,
                      Namespace* protectedNs);
  void addScriptDefinition(const Multiname& name, MethodInfo* script);
  void parseActivation(MethodInfo* method, uint32_t methodIndex);

  // ---- items ----
  Namespace* parseNamespaceRef();
  String* resolveUtf8(uint32_t index);
  void checkStringIndex(uint32_t index);
  void checkNamespaceSetIndex();
  void enterVoidType();
  // A QName index into name; returns the index.
  uint32_t resolveQName(Multiname& name);
  uint32_t parseTypeName(Multiname& name);
  Traits* resolveTypeIndex(uint32_t index);
  // A method index (initializer, trait or body): #1027 and #1046.
  MethodInfo* methodAt(uint32_t index);
  // #1071 for a method already bound; else binds it as the initializer.
  void checkUnbound(MethodInfo* method);
  void bindInitializer(MethodInfo* method, Traits* traits);

  // ---- the cursor ----
  uint8_t readU8();
  uint32_t readU32v();
  // Refuses values of 2^30 and more.
  uint32_t readU30();
  // Refuses a count above the bytes left.
  uint32_t readCount();
  void skip(uint64_t bytes);
  uint32_t offset() const { return uint32_t(m_pos - m_start); }
  uint32_t bytesLeft() const { return uint32_t(m_end - m_pos); }

  [[noreturn]] void refuse(int32_t id, String* arg1 = nullptr, String* arg2 = nullptr);
  [[noreturn]] void refuseIndex(int32_t id, uint32_t index, uint32_t count);
  String* decimal(uint32_t value);
  String* methodDisplayName(MethodInfo* method);
  Traits* coreTraits(uint8_t builtinType) const;

  AvmCore* const m_core;
  ScriptBufferImpl* const m_code;
  Toplevel* const m_toplevel;
  Domain* const m_domain;
  const AotBinding* const m_binding;
  PoolObject* m_pool = nullptr;
  const uint8_t* m_pos;
  const uint8_t* const m_start;
  const uint8_t* const m_end;
  gc::PointerList<Traits*> m_instances;
  std::vector<String*> m_metadataNames;  // strings kept alive by the pool's table
  bool m_haveMetadataNames = false;
  uint32_t m_version = 0;
  uint32_t m_classCount = 0;
  uint32_t m_multinameCount = 0;
  std::unique_ptr<AbcParseDump> m_dump;
};

}  // namespace velmora
