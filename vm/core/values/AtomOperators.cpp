// Equality, comparison, addition and the type test on atoms.
//
// Invariant: in the equality loops every null atom (below 4) is one value,
// tag 0; each pass either answers or converts one operand to a form closer
// to a primitive number, so the loop ends.
#include "vm/core/values/AtomOperators.h"

#include <cmath>

#include "vm/e4x/E4XNode.h"
#include "vm/e4x/QNameClass.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/e4x/XMLObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

String* stringOf(Atom atom) { return static_cast<String*>(atomPtr(atom)); }
Namespace* namespaceOf(Atom atom) { return static_cast<Namespace*>(atomPtr(atom)); }

// The tag with every null folded to 0.
uintptr_t tagOf(Atom atom) { return atomIsNull(atom) ? 0 : atomKind(atom); }
bool isNumberTag(uintptr_t tag) { return tag == kIntegerType || tag == kDoubleType; }

// Both operands are numbers (integer or double atoms).
bool numbersEqual(Atom left, Atom right) { return atomToNumber(left) == atomToNumber(right); }

bool stringsEqual(Atom left, Atom right) { return left == right || stringOf(left)->equals(stringOf(right)); }

bool isBuiltin(Atom atom, uint32_t code) {
  return atomIsObject(atom) && atomObject(atom)->builtinType() == code;
}

Atom toPrimitive(Atom atom) { return atomObject(atom)->defaultValueViaValueOf(); }

// The two values compared by their ToString.
bool stringValuesEqual(AvmCore* core, Atom left, Atom right) {
  return atomToString(core, left)->equals(atomToString(core, right));
}

// An XML object whose node has simple content.
bool isSimpleXml(Atom atom) {
  return isBuiltin(atom, kBuiltinXML) && hasSimpleContent(asXMLObject(atom)->node());
}

// == of two XML objects: a text, CDATA or attribute node against a node of
// simple content compares as strings; any other pair compares the trees.
bool xmlEqual(AvmCore* core, XMLObject* a, XMLObject* b) {
  constexpr uint32_t kTextLike = kE4XAttribute | kE4XText | kE4XCData;
  const E4XNode* x = a->node();
  const E4XNode* y = b->node();
  if (x == y) return true;
  if (((x->kindCode() & kTextLike) && hasSimpleContent(y)) ||
      ((y->kindCode() & kTextLike) && hasSimpleContent(x))) {
    return stringValuesEqual(core, a->asAtom(), b->asAtom());
  }
  return E4XNode::equalsNode(a->toplevel(), x, y, core->callerPublicNamespace());
}

// A QName's URI as a string atom: the empty string when it has none.
Atom qnameUri(AvmCore* core, QNameObject* name) {
  const Atom uri = name->uri();
  return atomIsString(uri) && !atomIsNull(uri) ? uri : core->emptyString()->asAtom();
}

// == of two QNames: the same URI and the same local name ("*" for any).
bool qnamesEqual(AvmCore* core, QNameObject* a, QNameObject* b) {
  return stringsEqual(qnameUri(core, a), qnameUri(core, b)) && a->localName()->equals(b->localName());
}

// == of two non-null objects: identity, the E4X rules for two XML objects
// and for two QNames.
bool objectsEqual(AvmCore* core, Atom left, Atom right) {
  if (left == right) return true;
  const uint32_t type = atomObject(left)->builtinType();
  if (type != atomObject(right)->builtinType()) return false;
  if (type == kBuiltinXML) return xmlEqual(core, asXMLObject(left), asXMLObject(right));
  if (type == kBuiltinQName) return qnamesEqual(core, asQNameObject(left), asQNameObject(right));
  return false;
}

// == of two namespaces: by URI, kind and API when both have a prefix.
bool namespacesEqual(Atom left, Atom right) {
  if (left == right) return true;
  const Namespace* a = namespaceOf(left);
  const Namespace* b = namespaceOf(right);
  if (atomIsNull(a->prefix()) || atomIsNull(b->prefix())) return false;
  return a->uriAndKind() == b->uriAndKind() && a->apiMask() == b->apiMask();
}

// == of two operands of the same folded tag.
bool sameTagEquals(AvmCore* core, uintptr_t tag, Atom left, Atom right) {
  switch (tag) {
    case 0:
    case kSpecialType:
      return true;
    case kObjectType:
      return objectsEqual(core, left, right);
    case kStringType:
      return stringsEqual(left, right);
    case kNamespaceType:
      return namespacesEqual(left, right);
    case kDoubleType:
      return numbersEqual(left, right);
    default:  // boolean, integer
      return left == right;
  }
}

Atom concatenate(AvmCore* core, Atom left, Atom right) {
  // Left converts first: either conversion may run script.
  String* leftString = atomToString(core, left);
  String* rightString = atomToString(core, right);
  return core->concatOrNull(leftString, rightString)->asAtom();
}

Atom addNumbers(AvmCore* core, Atom left, Atom right) {
  return core->doubleToAtom(atomToNumber(left) + atomToNumber(right));
}

// Bit n of entry t: an atom of folded tag t is of the builtin type of code n.
constexpr uint32_t kTypesByTag[8] = {
    1u << kBuiltinNull,                                  // null of any kind
    1u << kBuiltinObject,                                // object
    (1u << kBuiltinObject) | (1u << kBuiltinString),     // string
    (1u << kBuiltinNamespace) | (1u << kBuiltinObject),  // namespace
    1u << kBuiltinVoid,                                  // undefined
    (1u << kBuiltinBoolean) | (1u << kBuiltinObject),    // boolean
    (1u << kBuiltinNumber) | (1u << kBuiltinObject),     // integer
    (1u << kBuiltinNumber) | (1u << kBuiltinObject),     // double
};
static_assert(kTypesByTag[0] == 0x800 && kTypesByTag[2] == 0x12000 && kTypesByTag[3] == 0x2400 &&
              kTypesByTag[4] == 0x800000 && kTypesByTag[5] == 0x2004 && kTypesByTag[6] == 0x3000);

}  // namespace

Atom atomStrictEquals(AvmCore*, Atom left, Atom right) {
  if (atomIsNull(left) || atomIsNull(right)) return booleanAtom(atomIsNull(left) && atomIsNull(right));
  const uintptr_t tag = atomKind(left);
  if (tag == atomKind(right)) {
    switch (tag) {
      case kObjectType: {
        // Two XML objects over the same node are the same value.
        if (left == right) return kTrueAtom;
        return booleanAtom(isBuiltin(left, kBuiltinXML) && isBuiltin(right, kBuiltinXML) &&
                           asXMLObject(left)->node() == asXMLObject(right)->node());
      }
      case kStringType:
        return booleanAtom(stringsEqual(left, right));
      case kDoubleType:
        return booleanAtom(numbersEqual(left, right));
      default:  // namespace, undefined, boolean, integer
        return booleanAtom(left == right);
    }
  }
  return booleanAtom(atomIsNumber(left) && atomIsNumber(right) && numbersEqual(left, right));
}

Atom atomEquals(AvmCore* core, Atom left, Atom right) {
  // A list compares with anything by its own rule (a one-item list as its
  // item, an empty one equal to undefined).
  if (isBuiltin(left, kBuiltinXMLList)) return booleanAtom(asXMLListObject(left)->listEquals(right));
  if (isBuiltin(right, kBuiltinXMLList)) return booleanAtom(asXMLListObject(right)->listEquals(left));
  for (;;) {
    const uintptr_t lt = tagOf(left);
    const uintptr_t rt = tagOf(right);
    if (lt == rt) return booleanAtom(sameTagEquals(core, lt, left, right));
    if ((lt == 0 && rt == kSpecialType) || (lt == kSpecialType && rt == 0)) return kTrueAtom;
    if (isNumberTag(lt) && isNumberTag(rt)) return booleanAtom(numbersEqual(left, right));
    if (isNumberTag(lt) && rt == kStringType) {
      right = numericAtom(core, right);
      continue;
    }
    if (lt == kStringType && isNumberTag(rt)) {
      left = numericAtom(core, left);
      continue;
    }
    if (isSimpleXml(left) || isSimpleXml(right)) return booleanAtom(stringValuesEqual(core, left, right));
    if (lt == kBooleanType) {
      left = makeIntAtom(left == kTrueAtom ? 1 : 0);
      continue;
    }
    if (rt == kBooleanType) {
      right = makeIntAtom(right == kTrueAtom ? 1 : 0);
      continue;
    }
    const bool leftPrimitive = isNumberTag(lt) || lt == kStringType;
    const bool rightPrimitive = isNumberTag(rt) || rt == kStringType;
    if (leftPrimitive && rt == kObjectType) {
      right = toPrimitive(right);
      continue;
    }
    if (lt == kObjectType && rightPrimitive) {
      left = toPrimitive(left);
      continue;
    }
    return kFalseAtom;
  }
}

Atom atomCompareLess(AvmCore*, Atom left, Atom right) {
  if (atomIsInteger(left) && atomIsInteger(right)) {
    return booleanAtom(static_cast<intptr_t>(left) < static_cast<intptr_t>(right));
  }
  if (atomIsObject(left)) left = toPrimitive(left);
  if (atomIsObject(right)) right = toPrimitive(right);
  // compare orders its argument against the receiver: positive when the
  // argument (right) is the greater.
  if (atomIsString(left) && atomIsString(right))
    return booleanAtom(stringOf(left)->compare(stringOf(right)) > 0);
  const double a = atomToNumber(left);
  const double b = atomToNumber(right);
  if (std::isnan(a) || std::isnan(b)) return kUndefinedAtom;
  return booleanAtom(a < b);
}

Atom atomAdd(AvmCore* core, Atom left, Atom right) {
  if (atomIsInteger(left) && atomIsInteger(right)) {
    // Both payloads are 29-bit, so the sum cannot overflow 64 bits.
    const int64_t sum = int64_t(atomIntValue(left)) + atomIntValue(right);
    if (fitsIntAtom(sum)) return makeIntAtom(static_cast<int32_t>(sum));
    return core->allocDouble(static_cast<double>(sum));
  }
  if (atomIsNumber(left) && atomIsNumber(right)) return addNumbers(core, left, right);
  if (atomIsString(left) || atomIsString(right)) return concatenate(core, left, right);
  if (isBuiltin(left, kBuiltinDate) || isBuiltin(right, kBuiltinDate)) return concatenate(core, left, right);
  constexpr uint32_t kXmlTypes = (1u << kBuiltinXML) | (1u << kBuiltinXMLList);
  if (atomIsBuiltinTypeMask(left, kXmlTypes) && atomIsBuiltinTypeMask(right, kXmlTypes)) {
    return XMLListClass::concatOperands(atomObject(left), atomObject(right));
  }
  if (atomIsObject(left)) left = toPrimitive(left);
  if (atomIsObject(right)) right = toPrimitive(right);
  if (atomIsString(left) || atomIsString(right)) return concatenate(core, left, right);
  return addNumbers(core, left, right);
}

bool atomIsType(Atom atom, Traits* traits) {
  if (!traits) return true;
  const uint32_t code = traits->builtinType;
  const uintptr_t tag = tagOf(atom);
  if (code < 32 && ((kTypesByTag[tag] >> code) & 1)) return true;
  switch (tag) {
    case kIntegerType:
      return code == kBuiltinInt || (code == kBuiltinUint && atomIntValue(atom) >= 0);
    case kDoubleType: {
      const double d = atomDoubleValue(atom);
      if (code == kBuiltinUint) return static_cast<double>(doubleToUint32(d)) == d;
      if (code == kBuiltinInt) return static_cast<double>(doubleToInt32(d)) == d;
      return false;
    }
    case kObjectType:
      return atomObject(atom)->traits()->isSubtypeOf(traits);
    default:
      return false;
  }
}

}  // namespace velmora
