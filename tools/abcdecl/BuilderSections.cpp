// The written sections: methods, metadata, classes (instance and class
// records), scripts and method bodies, with their traits lists, and the slot
// offsets of every list.
// Invariant: each section is written in the block format's field order; the
// pools it names are filled as it goes.
#include "Builder.h"

#include <algorithm>

namespace abcdecl {

// ---- methods

void Builder::writeMethods(ByteWriter& w) {
  // Traits, class records, script records and bodies refer to a method by m->index, so the order
  // written here has to agree with those indexes.
  w.u30(uint32_t(m_own.methods.size()));
  for (Method* m : m_own.methods) writeMethod(w, m);
}

void Builder::writeMethod(ByteWriter& w, Method* m) {
  // The entry filled here is read again by mechanicalBodies, which compares returnType and the
  // first of paramTypes with the slot's type. This method must therefore run first.
  MethodCpp& cpp = m_out.methods[m->index];
  if (m->attrs.isNative && m_options.movie)
    fail(m->pos, "native methods are not allowed in the movie's block");
  if (m->role == MethodRole::kGetter && (!m->params.empty() || m->hasRest))
    fail(m->pos, "a getter takes no parameters");
  if (m->role == MethodRole::kSetter && (m->params.size() != 1 || m->hasRest))
    fail(m->pos, "a setter takes exactly one parameter");
  if (m->role == MethodRole::kSetter && !m->returnType.any && m->returnType.name != "void")
    fail(m->returnType.pos, "a setter returns void");
  if (m->needArguments && m->hasRest)
    fail(m->pos, "a method cannot take both [NeedArguments] and a rest parameter");
  if (m->body == BodyKind::kAbstract && (m->needActivation || m->needArguments || m->setDxns))
    fail(m->pos, "an interface method has no body, so no activation, arguments or dxns");
  std::set<std::string> paramSeen;
  for (auto& p : m->params)
    if (!paramSeen.insert(p.name).second) fail(p.pos, "parameter '" + p.name + "' is declared twice");

  uint8_t flags = 0;
  if (m->needArguments) flags |= kMethodNeedArguments;
  if (m->needActivation) flags |= kMethodNeedActivation;
  if (m->hasRest) flags |= kMethodNeedRest;
  if (m->ignoreExtraArgs) flags |= kMethodIgnoreExtraArgs;
  if (m->attrs.isNative) flags |= kMethodNative;
  if (m->setDxns) flags |= kMethodSetDxns;
  // The same bit decides further down whether the names are written, so flag and data cannot
  // disagree. A method without parameters never sets it.
  if (m->paramNames && !m->params.empty()) flags |= kMethodHasParamNames;
  // Counted ahead of the output because both the flags byte and the optional list's length precede
  // the values.
  size_t optional = 0;
  for (auto& p : m->params)
    if (p.defaultValue) ++optional;
  if (optional) flags |= kMethodHasOptional;

  w.u30(uint32_t(m->params.size()));
  w.u30(typeName(m->returnType, m->scope));
  for (auto& p : m->params) w.u30(typeName(p.type, m->scope));
  // A constructor is stored under its class's name; a method with an empty name gets string index
  // 0.
  std::string nameString = m->role == MethodRole::kIinit ? m->cls->name : m->name;
  w.u30(nameString.empty() ? 0 : m_pools.stringIndex(nameString));
  w.u8(flags);
  if (optional) {
    w.u30(uint32_t(optional));
    // The values carry no parameter numbers: for (a, b = 1, c = 2) the count is 2, followed by b's
    // value and then c's.
    for (auto& p : m->params) {
      if (!p.defaultValue) continue;
      Encoded e = encodeValue(*p.defaultValue, p.type, m->scope);
      w.u30(e.index);
      w.u8(e.kind);
    }
  }
  if (flags & kMethodHasParamNames)
    for (auto& p : m->params) w.u30(m_pools.stringIndex(p.name));

  // The C++ side.
  cpp.cppName = m->body == BodyKind::kAbstract ? "" : m->cppName;
  cpp.display = m->displayName;
  cpp.body = m->body;
  cpp.temporary = m->temporaryBody;
  cpp.native = m->attrs.isNative;
  cpp.handler = m->handler;
  cpp.handlerMember = m->handlerMember;
  // The generated C++ constructor returns Atom whatever return type was written to the block
  // above.
  cpp.returnType = m->role == MethodRole::kIinit ? "Atom" : cppType(m->returnType, m->scope);
  cpp.receiverType = receiverType(m);
  cpp.receiverKind = kindOfCppType(cpp.receiverType);
  for (auto& p : m->params) cpp.paramTypes.push_back(cppType(p.type, m->scope));
  if (m->attrs.isNative && m->hasRest) {
    // A native takes its rest arguments in place: the first atom (null when none) and the count.
    cpp.paramTypes.push_back("const Atom*");
    cpp.paramTypes.push_back("uint32_t");
  } else if (m->hasRest || m->needArguments) {
    // One array serves either the rest parameter or the arguments object. The check at the top
    // rules out both together, so at most one is added.
    cpp.paramTypes.push_back("ArrayObject*");
  }
  if (m->needActivation) {
    // One slot that cannot start as plain zero is enough to require initialization. An int with no
    // value or with 0 does not; a Number always does, as its default is NaN, and so does an int
    // with value 5.
    for (Slot& s : m->activation) {
      std::string b = builtinName(s.type, m->scope);
      bool zero = !s.value || s.value->kind == ValueExpr::kNull || s.value->kind == ValueExpr::kFalse ||
                  (s.value->kind == ValueExpr::kInteger && s.value->integer == 0);
      if (b == "*" || b == "Object" || b == "Number" || !zero) cpp.activationInit = true;
    }
    m->hasActivationInit = cpp.activationInit;
  }
  // Uses m->cppName rather than cpp.cppName, which is blank for interface methods, so their
  // numbers still come with a name.
  m_out.methodNumbers.push_back({m->cppName, m->index, m->pos.file});
  cpp.file = m->pos.file;
}

// ---- traits

uint32_t Builder::metadataIndex(const Tag& t) {
  // Equal tags share one entry. The tag name is put in front under an empty key, so tags with the
  // same items but different names stay apart; the order of the items counts too.
  std::vector<std::pair<std::string, std::string>> key = t.items;
  key.insert(key.begin(), {"", t.name});
  auto it = m_metadataIndex.find(key);
  if (it != m_metadataIndex.end()) return it->second;
  uint32_t i = uint32_t(m_metadata.size());
  m_metadata.push_back(t);
  m_metadataIndex.emplace(key, i);
  return i;
}

void Builder::traitHeader(ByteWriter& w, uint32_t name, uint8_t kind, const std::vector<Tag>& metadata,
                          uint8_t attrs) {
  // The metadata bit comes from the same list that traitMetadata later tests. Callers must pass
  // both the same list, or a reader would expect metadata that is absent or miss what is there.
  w.u30(name);
  w.u8(traitKindByte(kind, attrs | (metadata.empty() ? 0 : kTraitMetadata)));
}

void Builder::traitMetadata(ByteWriter& w, const std::vector<Tag>& metadata) {
  // No zero count is written, because the cleared bit in the header already tells a reader that
  // nothing follows.
  if (metadata.empty()) return;
  w.u30(uint32_t(metadata.size()));
  for (const Tag& t : metadata) w.u30(metadataIndex(t));
}

// writtenId: the id stored in the block (0 in an automatic list).
void Builder::writeSlotTrait(ByteWriter& w, Slot* s, bool classMember, uint32_t writtenId) {
  NsValue ns = slotNs(s, classMember);
  uint32_t name = m_pools.qname(ns, s->name);
  addMultiname(s->cppName, name, s->pos);
  traitHeader(w, name, s->isConst ? kTraitConst : kTraitSlot, s->metadata);
  w.u30(writtenId);
  if (s->isNamespaceDecl) {
    w.u30(0);
    // This is the namespace the slot holds, taken from its URI; ns above is the one its own name
    // belongs to.
    NsValue value = declaredNs(s);
    w.u30(m_pools.namespaceIndex(value));
    w.u8(kConstantNamespace);
  } else {
    w.u30(typeName(s->type, s->scope));
    Encoded e = s->value ? encodeValue(*s->value, s->type, s->scope) : Encoded{};
    w.u30(e.index);
    // The kind byte is present only after a nonzero index; a slot without a value ends with the
    // index.
    if (e.index) w.u8(e.kind);
    // Kept for mechanicalBodies, which emits the [StoreConstants] values from this map and so must
    // run after the traits are written.
    m_encodedSlots[s] = e;
  }
  traitMetadata(w, s->metadata);
  // Records the settled id even when 0 was written to the block, since generated C++ needs the
  // real number.
  m_out.slotIds.push_back({s->cppName, s->slotId, s->pos.file});
}

void Builder::checkUnique(std::map<NsValue, std::set<std::string>>& seen, const NsValue& ns,
                          const std::string& name, const SourcePos& pos) {
  // The name is unique per namespace, so a public and a private member may share it.
  if (!seen[ns].insert(name).second) fail(pos, "'" + name + "' is declared twice in this traits list");
}

void Builder::writeMethodTrait(ByteWriter& w, Method* m) {
  NsValue ns = memberNs(m);
  uint8_t kind = m->role == MethodRole::kGetter   ? kTraitGetter
                 : m->role == MethodRole::kSetter ? kTraitSetter
                                                  : kTraitMethod;
  uint32_t name = m_pools.qname(ns, m->name);
  if (!m->cppName.empty()) addMultiname(m->cppName, name, m->pos);
  uint8_t attrs = (m->attrs.isFinal ? kTraitFinal : 0) | (m->attrs.isOverride ? kTraitOverride : 0);
  traitHeader(w, name, kind, m->metadata, attrs);
  // Methods take no part in slot numbering, so this field is 0 for all of them.
  w.u30(0);
  w.u30(m->index);
  traitMetadata(w, m->metadata);
}

// Two traits of one list may share a name only as a getter and setter pair.
void Builder::checkDuplicates(const std::vector<Member>& members, bool classMembers) {
  std::map<NsValue, std::set<std::string>> seen;
  std::map<std::pair<NsValue, std::string>, int> accessors;
  for (const Member& m : members) {
    switch (m.kind) {
      case Member::kSlotTrait:
        checkUnique(seen, slotNs(m.slot, classMembers), m.slot->name, m.slot->pos);
        break;
      case Member::kClassTrait:
        checkUnique(seen, classNs(m.cls), m.cls->name, m.cls->pos);
        break;
      case Member::kMethodTrait: {
        const Method* f = m.method;
        NsValue ns = memberNs(f);
        if (f->role != MethodRole::kGetter && f->role != MethodRole::kSetter) {
          checkUnique(seen, ns, f->name, f->pos);
          break;
        }
        // Bit 1 marks a getter and bit 2 a setter. For a pair, the getter enters the name in seen
        // and leaves mask 1; the setter skips that check and leaves 3. Another getter then fails
        // on bit 1, and a plain method of that name fails in checkUnique, whichever comes first.
        int& mask = accessors[{ns, f->name}];
        int bit = f->role == MethodRole::kGetter ? 1 : 2;
        if (mask & bit) fail(f->pos, "'" + f->name + "' has two " + (bit == 1 ? "getters" : "setters"));
        if (!mask) checkUnique(seen, ns, f->name, f->pos);
        mask |= bit;
        break;
      }
    }
  }
}

void Builder::checkDuplicateTraits() {
  for (Class* c : m_classesByNumber) {
    checkDuplicates(c->instanceTraits, true);
    checkDuplicates(c->classTraits, true);
  }
  for (Script* s : m_scriptsByNumber) checkDuplicates(s->traits, false);
  for (Method* m : m_own.methods) {
    // Activation slots are compared by name alone, whatever their namespace.
    std::set<std::string> names;
    for (Slot& s : m->activation)
      if (!names.insert(s.name).second) fail(s.pos, "'" + s.name + "' is declared twice in this activation");
  }
}

void Builder::writeTraits(ByteWriter& w, std::vector<Member>& members, bool classMembers, Script* script) {
  // The set holds addresses of lists, entered by assignList. The caller must pass the very vector
  // that was numbered; a copy would not be found and its offset ids would be written out.
  const bool automatic = m_automaticLists.count(&members) != 0;
  w.u30(uint32_t(members.size()));
  for (Member& m : members) {
    switch (m.kind) {
      case Member::kSlotTrait:
        writeSlotTrait(w, m.slot, classMembers, automatic ? 0 : m.slot->slotId);
        break;
      case Member::kMethodTrait:
        writeMethodTrait(w, m.method);
        break;
      // Only this case uses script, for the name prefix of the recorded slot id.
      case Member::kClassTrait: {
        Class* c = m.cls;
        NsValue ns = classNs(c);
        uint32_t name = m_pools.qname(ns, c->name);
        traitHeader(w, name, kTraitClass, c->metadata, c->attrs.isFinal ? kTraitFinal : 0);
        // Class traits share the id sequence with the slots of the list, so they follow the same
        // rule: 0 in an automatic list.
        w.u30(automatic ? 0 : c->slotId);
        w.u30(c->number);
        traitMetadata(w, c->metadata);
        m_out.slotIds.push_back({script->cppName + "_" + c->cppName, c->slotId, c->pos.file});
        break;
      }
    }
  }
  slotOffsets(members, classMembers);
}

// Offsets of a traits list's new slots from the side's slot start, laid
// out by the run time's own routine (vm/core/traits/SlotLayout.h).
void Builder::slotOffsets(std::vector<Member>& members, bool) { layoutSlots(slotKinds(members)); }

// The new slots of a traits list, in trait order.
std::vector<Builder::SlotKind> Builder::slotKinds(const std::vector<Member>& members) {
  // Class traits are left out, so an index in this result is not a slot id and may differ from the
  // trait's position.
  std::vector<SlotKind> slots;
  for (const Member& m : members) {
    if (m.kind == Member::kSlotTrait)
      slots.push_back({m.slot->cppName,
                       m.slot->isNamespaceDecl ? "Atom" : kindOfCppType(cppType(m.slot->type, m.slot->scope)),
                       m.slot->pos.file});
  }
  return slots;
}

// Bytes of a traits list's new slots as the run time lays them out.
uint32_t Builder::slotAreaBytes(const std::vector<Member>& members) {
  const auto slots = slotKinds(members);
  // Only the returned total is wanted, so the offset callback does nothing. Using the same routine
  // and the same groups as layoutSlots keeps the size in step with the emitted offsets.
  return velmora::layoutSlots(
      uint32_t(slots.size()), [&](uint32_t i) { return slotGroupOf(slots[i].kind); },
      [](uint32_t, uint32_t) {});
}

velmora::SlotGroup Builder::slotGroupOf(std::string_view kind) {
  // Any kind not named here counts as a pointer, including the "Atom" that slotKinds gives to
  // namespace declarations.
  if (kind == "Int" || kind == "Uint" || kind == "Bool") return velmora::SlotGroup::kScalar32;
  if (kind == "Number") return velmora::SlotGroup::kNumber;
  return velmora::SlotGroup::kPointer;
}

void Builder::layoutSlots(const std::vector<SlotKind>& slots) {
  // Offsets are gathered by trait index first, because they are emitted in another order: a
  // Number, an Int and a pointer slot, declared in that order, come out as Int, pointer, Number.
  std::vector<uint32_t> offsets(slots.size());
  velmora::layoutSlots(
      uint32_t(slots.size()), [&](uint32_t i) { return slotGroupOf(slots[i].kind); },
      [&](uint32_t i, uint32_t offset) { offsets[i] = offset; });
  // Emitted by region, as before: scalars, pointers, Numbers.
  for (uint32_t g = 0; g < velmora::kSlotGroupCount; ++g)
    for (size_t i = 0; i < slots.size(); ++i)
      if (slotGroupOf(slots[i].kind) == velmora::SlotGroup(g))
        m_out.slotOffsets.push_back({slots[i].name, offsets[i], slots[i].file});
}

void Builder::writeClasses(ByteWriter& w) {
  w.u30(uint32_t(m_classesByNumber.size()));
  // All instance records come before the first class record. Both loops walk the same order under
  // the single count above, which is how a reader pairs them.
  for (Class* c : m_classesByNumber) {
    w.u30(classQName(c));
    addMultiname(c->cppName, classQName(c), c->pos);
    Class* base = m_bases[c];
    // Index 0 means no base: that holds for Object and for interfaces, which resolveClasses leaves
    // out of m_bases. An implied Object base has no type expression to encode, so its qualified
    // name is used.
    w.u30(base ? (c->base ? typeName(*c->base, c->scope) : classQName(base)) : 0);
    uint8_t flags = (c->attrs.isDynamic ? 0 : kInstanceSealed) | (c->attrs.isFinal ? kInstanceFinal : 0) |
                    (c->isInterface ? kInstanceInterface : kInstanceProtectedNs);
    w.u8(flags);
    // Written exactly when kInstanceProtectedNs is set above; the two conditions must change
    // together.
    if (!c->isInterface) w.u30(m_pools.namespaceIndex({kConstantProtectedNamespace, c->qualified()}));
    w.u30(uint32_t(c->interfaces.size()));
    for (auto& t : c->interfaces) w.u30(typeName(t, c->scope));
    w.u30(c->iinit->index);
    writeTraits(w, c->instanceTraits, true, c->script);
    m_out.classNumbers.push_back({c->cppName, c->number, c->pos.file});
    if (c->nativeTag) nativeClass(c);
  }
  for (Class* c : m_classesByNumber) {
    w.u30(c->cinit->index);
    writeTraits(w, c->classTraits, true, c->script);
  }
}

void Builder::nativeClass(Class* c) {
  NativeClassCpp n;
  n.number = c->number;
  // An item without a key is positional, and "pending" is the only one accepted. Any other unknown
  // key or word stops the build, so a misspelled argument is not ignored.
  for (auto& [k, v] : c->nativeTag->items) {
    if (k == "cls") n.classType = v;
    else if (k == "instance") n.instanceType = v;
    else if (k == "methods") continue;  // "auto": natives are bound by their declarations
    else if (k.empty() && v == "pending") n.pending = true;
    else fail(c->nativeTag->pos, "[native] does not know the argument '" + (k.empty() ? v : k) + "'");
  }
  if (n.classType.empty() && n.instanceType.empty())
    fail(c->nativeTag->pos, "[native] names cls, instance or both");
  auto hasSlots = [](const std::vector<Member>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const Member& m) { return m.kind == Member::kSlotTrait; });
  };
  // A side counts as having slots only if the tag names a C++ type for it, so no size is computed
  // for an unnamed side even when it declares slots.
  n.classHasSlots = !n.classType.empty() && hasSlots(c->classTraits);
  n.instanceHasSlots = !n.instanceType.empty() && hasSlots(c->instanceTraits);
  if (n.classHasSlots) n.classSlotBytes = slotAreaBytes(c->classTraits);
  if (n.instanceHasSlots) n.instanceSlotBytes = slotAreaBytes(c->instanceTraits);
  m_out.nativeClasses.push_back(n);
}

void Builder::writeScripts(ByteWriter& w) {
  w.u30(uint32_t(m_scriptsByNumber.size()));
  for (Script* s : m_scriptsByNumber) {
    w.u30(s->init->index);
    writeTraits(w, s->traits, false, s);
    m_out.scriptNumbers.push_back({s->cppName, s->number, s->pos.file});
  }
}

void Builder::writeBodies(ByteWriter& w) {
  // Collected first because the count precedes the records. Only methods with an activation get a
  // body record, which carries the activation's slot traits.
  std::vector<Method*> bodies;
  for (Method* m : m_own.methods)
    if (m->needActivation) bodies.push_back(m);
  w.u30(uint32_t(bodies.size()));
  for (Method* m : bodies) {
    w.u30(m->index);
    w.u30(0);                                                                          // max_stack
    // Parameters, one for the receiver, and one for a rest array or arguments object: two
    // parameters plus rest give 2 + 1 + 1 = 4.
    w.u30(uint32_t(m->params.size() + 1 + (m->hasRest || m->needArguments ? 1 : 0)));  // local_count
    w.u30(0);                                                                          // init_scope_depth
    w.u30(0);                                                                          // max_scope_depth
    w.u30(0);  // code_length: no code is stored
    w.u30(0);  // exception_count
    w.u30(uint32_t(m->activation.size()));
    std::vector<SlotKind> layout;
    for (Slot& s : m->activation) {
      // The id is written as it is, since assignSlotIds numbers activations without base slots and
      // never makes them automatic.
      writeSlotTrait(w, &s, true, s.slotId);
      layout.push_back({s.cppName, kindOfCppType(cppType(s.type, s.scope)), s.pos.file});
    }
    layoutSlots(layout);
  }
}

void Builder::writeMetadata(ByteWriter& w) {
  // The table grows through metadataIndex while traits are written, including those of the bodies,
  // so this must run after all of them or entries would be left out.
  w.u30(uint32_t(m_metadata.size()));
  for (const Tag& t : m_metadata) {
    w.u30(m_pools.stringIndex(t.name));
    // Every key index first, then every value index, the layout the run
    // time's type description reads (a positional item has key index 0).
    w.u30(uint32_t(t.items.size()));
    for (auto& [k, v] : t.items) w.u30(k.empty() ? 0 : m_pools.stringIndex(k));
    for (auto& [k, v] : t.items) w.u30(m_pools.stringIndex(v));
  }
}

}  // namespace abcdecl
