// The block builder's one class, shared by its files: BlockBuilder.cpp runs
// the steps and lays out the block; each Builder*.cpp holds one concern
// (names and namespaces, types and values, numbering and slot ids, C++
// names, the written sections, the generated bodies).
// Invariant: the steps run in the order of Builder::run; a step reads only
// what the steps before it have settled (numbers before slot ids, slot ids
// before C++ names, C++ names before the sections are written).
#pragma once

#include "BlockBuilder.h"
#include "ConstantPools.h"
#include "vm/core/traits/SlotLayout.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace abcdecl {

// Holds everything the steps pass to one another. Steps return little: they leave results in the
// members below and in the declarations themselves (numbers, slot ids, cppName), where later steps
// pick them up. The block and the list of imports are held by reference, so both must outlive the
// Builder.
class Builder {
 public:
  Builder(Block& own, const std::vector<Block*>& imports, const BuildOptions& options)
      : m_own(own), m_imports(imports), m_options(options) {}

  // Good for one call per Builder: it moves m_out into the return value, and the pools and maps
  // are left filled with this run's entries.
  BuiltBlock run();

 private:
  // ---- symbols (BuilderNames.cpp)
  void registerDefinitions();
  static std::vector<std::string> openPackages(const Scope& scope);
  // Finds a definition by simple or dotted name among the open packages.
  template <class T>
  T* lookup(const std::map<std::string, T*>& table, const std::string& name, const Scope& scope,
            const SourcePos& pos, std::string_view what) {
    // A dotted name is taken as complete and must match a table key exactly; neither the open
    // packages nor visible() is consulted for it.
    if (name.find('.') != std::string::npos) {
      auto it = table.find(name);
      if (it != table.end()) return it->second;
      fail(pos, std::string(what) + " '" + name + "' is not declared (in this block or an imported one)");
    }
    // A simple name is tried once per open package. With the open packages "a.b" and the unnamed
    // one, Foo gives the candidates "a.b.Foo" and "Foo".
    std::vector<std::string> candidates;
    for (auto& p : openPackages(scope)) candidates.push_back(p.empty() ? name : p + "." + name);
    for (auto& q : scope.pkg->importedClasses) {
      // For an imported class without a package there is no dot: find_last_of returns npos, dot +
      // 1 wraps to 0, and the whole string is compared.
      size_t dot = q.find_last_of('.');
      if (q.substr(dot + 1) == name) candidates.push_back(q);
    }
    T* found = nullptr;
    std::string foundName;
    // All candidates are tried instead of stopping at the first hit, because a second, different
    // hit has to be reported as ambiguous. Definitions the scope can't see are skipped before that
    // test, so they neither win nor cause a conflict.
    for (auto& c : candidates) {
      auto it = table.find(c);
      if (it == table.end() || !visible(it->second, scope)) continue;
      // Pointers are compared, not names: one class reached both through an open package and
      // through an import is the same definition and no conflict.
      if (found && found != it->second)
        fail(pos, std::string(what) + " '" + name + "' is ambiguous: " + foundName + " and " + c);
      found = it->second;
      foundName = c;
    }
    if (!found)
      fail(pos, std::string(what) + " '" + name + "' is not declared (in this block or an imported one)");
    return found;
  }
  // The two overloads let lookup serve both tables: the type of the entry it found picks the
  // matching visibility test.
  static bool visible(const Class* c, const Scope& scope);
  static bool visible(const Slot* s, const Scope& scope);
  Class* resolveClass(const TypeExpr& t, const Scope& scope);
  const Slot* resolveNamespaceDecl(const std::string& name, const Scope& scope, const SourcePos& pos);

  // ---- namespaces (BuilderNames.cpp)
  static NsValue withApi(NsValue ns, const std::optional<uint32_t>& api, const SourcePos& pos);
  static void checkUri(std::string_view uri, const SourcePos& pos);
  NsValue privateNs(const Scope& scope, const SourcePos& pos) const;
  NsValue resolveNsExpr(const NsExpr& e, const Scope& scope);
  NsValue declaredNs(const Slot* decl);
  NsValue definitionNs(const Attrs& a, const Scope& scope, bool classMember,
                       const std::optional<uint32_t>& api, const SourcePos& pos);
  NsValue classNs(const Class* c);
  NsValue memberNs(const Method* m);
  NsValue slotNs(const Slot* s, bool classMember);
  std::vector<uint32_t> openNamespaceSet(const Scope& scope, const SourcePos& pos);

  // ---- types (BuilderTypes.cpp)
  uint32_t classQName(const Class* c);
  uint32_t typeName(const TypeExpr& t, const Scope& scope);
  std::string builtinName(const TypeExpr& t, const Scope& scope);
  static std::string cppTypeOfBuiltin(const std::string& b);
  static std::string kindOfCppType(std::string_view t);
  std::string cppType(const TypeExpr& t, const Scope& scope);
  std::string receiverType(const Method* m);

  // ---- values (BuilderTypes.cpp)
  struct Encoded {
    uint8_t kind = kConstantUndefined;
    uint32_t index = 0;
  };
  Encoded encodeValue(const ValueExpr& v, const TypeExpr& type, const Scope& scope);

  // ---- numbering (BuilderNumbering.cpp)
  template <class T, class Explicit, class Assign>
  static std::vector<T*> number(const std::vector<T*>& items, std::string_view what, Explicit explicitOf,
                                Assign assign) {
    // Explicit numbers are placed first, then the other items fill the gaps in declaration order.
    // For A, B (number 0), C, D (number 2) the result is B, A, D, C: A takes 1 and C takes 3. Each
    // number from 0 to size - 1 is used exactly once.
    std::vector<T*> byNumber(items.size(), nullptr);
    for (T* item : items) {
      std::optional<uint32_t> n = explicitOf(item);
      if (!n) continue;
      // This test must come before byNumber is indexed. It also keeps the numbering dense, as an
      // explicit number can't reach past the count of items.
      if (*n >= items.size())
        fail(item->pos, std::string(what) + " number " + std::to_string(*n) +
                            " is out of range: the block has " + std::to_string(items.size()));
      if (byNumber[*n])
        fail(item->pos, std::string(what) + " number " + std::to_string(*n) + " is already given to the " +
                            std::string(what) + " at " + byNumber[*n]->pos.file + ":" +
                            std::to_string(byNumber[*n]->pos.line));
      byNumber[*n] = item;
    }
    // The search for a gap can't run off the end: there are as many free places as items without
    // an explicit number. Since next only moves forward, the whole fill is linear.
    size_t next = 0;
    for (T* item : items) {
      if (explicitOf(item)) continue;
      while (byNumber[next]) ++next;
      byNumber[next] = item;
    }
    // Numbers are handed out only after both loops. explicitOf is asked twice per item and must
    // answer the same each time, so an assign that stores into the field it reads can't disturb
    // the placement here.
    for (size_t i = 0; i < byNumber.size(); ++i) assign(byNumber[i], uint32_t(i));
    return byNumber;
  }
  void numberClasses();
  void numberScripts();

  // ---- class checks (BuilderNumbering.cpp)
  void resolveClasses();
  Class* checkOrder(Class* c, const TypeExpr& t, std::string_view verb);

  // ---- slots (BuilderNumbering.cpp)
  struct SlotBearing {
    std::optional<uint32_t> explicitId;
    SourcePos pos;
    // Points at the place where the id is kept, so a list of these must not outlive the slots it
    // was gathered from, nor survive a change that moves them.
    uint32_t* id;
  };
  static void assignIds(std::vector<SlotBearing>& list);
  void assignList(std::vector<Member>& members, uint32_t baseSlots);
  uint32_t instanceSlotCount(const Class* c);
  Class* rootClass(const std::string& name);
  void assignSlotIds();

  // ---- C++ names (BuilderCppNames.cpp)
  void claim(std::map<std::string, SourcePos>& used, const std::string& name, const SourcePos& pos,
             std::string_view what);
  std::string memberPart(const Method* m);
  void assignCppNames();

  // ---- methods (BuilderSections.cpp)
  void writeMethods(ByteWriter& w);
  void writeMethod(ByteWriter& w, Method* m);

  // ---- traits (BuilderSections.cpp)
  uint32_t metadataIndex(const Tag& t);
  void traitHeader(ByteWriter& w, uint32_t name, uint8_t kind, const std::vector<Tag>& metadata,
                   uint8_t attrs = 0);
  void traitMetadata(ByteWriter& w, const std::vector<Tag>& metadata);
  void writeSlotTrait(ByteWriter& w, Slot* s, bool classMember, uint32_t writtenId);
  static void checkUnique(std::map<NsValue, std::set<std::string>>& seen, const NsValue& ns,
                          const std::string& name, const SourcePos& pos);
  void writeMethodTrait(ByteWriter& w, Method* m);
  void checkDuplicates(const std::vector<Member>& members, bool classMembers);
  void checkDuplicateTraits();
  void writeTraits(ByteWriter& w, std::vector<Member>& members, bool classMembers, Script* script);
  void slotOffsets(std::vector<Member>& members, bool);
  // A new slot of a traits list: its C++ name, native kind and declaration file.
  struct SlotKind {
    std::string name, kind, file;
  };
  std::vector<SlotKind> slotKinds(const std::vector<Member>& members);
  uint32_t slotAreaBytes(const std::vector<Member>& members);
  static velmora::SlotGroup slotGroupOf(std::string_view kind);
  void layoutSlots(const std::vector<SlotKind>& slots);
  void writeClasses(ByteWriter& w);
  void nativeClass(Class* c);
  void writeScripts(ByteWriter& w);
  void writeBodies(ByteWriter& w);
  void writeMetadata(ByteWriter& w);

  // ---- extras (BuilderCppNames.cpp)
  void addNamed(std::vector<NamedIndex>& list, std::map<std::string, std::pair<uint32_t, SourcePos>>& used,
                const std::string& id, uint32_t value, const SourcePos& pos, std::string_view what);
  void addMultiname(const std::string& id, uint32_t index, const SourcePos& pos);
  void extraNamesAndStrings();
  uint32_t extraName(const ExtraName& n);

  // ---- mechanical bodies (BuilderMechanical.cpp)
  bool isTypeDefault(const Slot& s);
  void constantArray(Method* cinit, Slot* s, MethodCpp& cpp);
  Slot* sideSlot(Method* m, const std::string& name);
  void mechanicalBodies();

  // ---- state
  Block& m_own;
  // A reference to the caller's vector, not a copy. buildBlock creates the Builder and runs it in
  // one expression, which keeps the vector alive long enough.
  const std::vector<Block*>& m_imports;
  BuildOptions m_options;
  BuiltBlock m_out;
  // Grows while the sections are written, so its counts are final only once the last writer has
  // run; run() reads them at the very end.
  ConstantPools m_pools;
  // Keyed the way lookup searches: "package.Name" for a class in a package, the bare name for one
  // without.
  std::map<std::string, Class*> m_classes;
  std::map<std::string, Slot*> m_namespaces;
  // The position in the vector is the class number, so walking it visits classes in numeric order,
  // which may differ from declaration order when explicit numbers are given.
  std::vector<Class*> m_classesByNumber;
  std::vector<Script*> m_scriptsByNumber;
  std::map<const Class*, Class*> m_bases;
  // Identifies a list by its address, not its content, so the member vectors must stay where they
  // are once entered.
  std::set<const std::vector<Member>*> m_automaticLists;  // lists written with slot id 0
  std::vector<Tag> m_metadata;
  // The key compares its pairs in sequence: the same pairs in another order make a different key.
  std::map<std::vector<std::pair<std::string, std::string>>, uint32_t> m_metadataIndex;
  std::map<const Slot*, Encoded> m_encodedSlots;
  // Kept for the Builder's lifetime, unlike the map for strings in extraNamesAndStrings, so every
  // name added through addMultiname is checked against the same set.
  std::map<std::string, std::pair<uint32_t, SourcePos>> m_usedNames;
};

}  // namespace abcdecl
