// The native methods of the E4X classes XML and XMLList, as the builtin
// native table binds them (static members entered with the environment and
// the receiver, their arguments already unpacked by the thunks). XML's
// handlers work on the receiver's node; XMLList's map XML's over the items,
// read the list through its own property protocol, or forward to the single
// item's XML handler (TypeError 1086 naming the method for any other
// length).
//
// Invariant: the receiver is always an object of the handler's class (the
// table binds XML's handlers to XML methods and XMLList's to XMLList's); a
// handler never throws on a node of the wrong kind, it answers the receiver
// or undefined unchanged.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class ArrayObject;
class MethodEnv;
class ScriptObject;
class String;

struct XMLNatives {
  static String* toString(MethodEnv* env, ScriptObject* self);
  static String* toXMLString(MethodEnv* env, ScriptObject* self);
  static AotBool hasOwnProperty(MethodEnv* env, ScriptObject* self, Atom name);
  static AotBool propertyIsEnumerable(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* addNamespace(MethodEnv* env, ScriptObject* self, Atom ns);
  static ScriptObject* appendChild(MethodEnv* env, ScriptObject* self, Atom child);
  static ScriptObject* attribute(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* attributes(MethodEnv* env, ScriptObject* self);
  static ScriptObject* child(MethodEnv* env, ScriptObject* self, Atom name);
  static int32_t childIndex(MethodEnv* env, ScriptObject* self);
  static ScriptObject* children(MethodEnv* env, ScriptObject* self);
  static ScriptObject* comments(MethodEnv* env, ScriptObject* self);
  static AotBool contains(MethodEnv* env, ScriptObject* self, Atom value);
  static ScriptObject* copy(MethodEnv* env, ScriptObject* self);
  static ScriptObject* descendants(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* elements(MethodEnv* env, ScriptObject* self, Atom name);
  static AotBool hasComplexContent(MethodEnv* env, ScriptObject* self);
  static AotBool hasSimpleContent(MethodEnv* env, ScriptObject* self);
  static ArrayObject* inScopeNamespaces(MethodEnv* env, ScriptObject* self);
  static Atom insertChildAfter(MethodEnv* env, ScriptObject* self, Atom child1, Atom child2);
  static Atom insertChildBefore(MethodEnv* env, ScriptObject* self, Atom child1, Atom child2);
  static Atom localName(MethodEnv* env, ScriptObject* self);
  static Atom name(MethodEnv* env, ScriptObject* self);
  // given is the argument count of the compiled `namespace` method.
  static Atom namespace_(MethodEnv* env, ScriptObject* self, Atom prefix, int32_t given);
  static ArrayObject* namespaceDeclarations(MethodEnv* env, ScriptObject* self);
  static String* nodeKind(MethodEnv* env, ScriptObject* self);
  static ScriptObject* normalize(MethodEnv* env, ScriptObject* self);
  static Atom parent(MethodEnv* env, ScriptObject* self);
  static ScriptObject* processingInstructions(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* prependChild(MethodEnv* env, ScriptObject* self, Atom value);
  static ScriptObject* removeNamespace(MethodEnv* env, ScriptObject* self, Atom ns);
  static ScriptObject* replace(MethodEnv* env, ScriptObject* self, Atom name, Atom value);
  static ScriptObject* setChildren(MethodEnv* env, ScriptObject* self, Atom value);
  static void setLocalName(MethodEnv* env, ScriptObject* self, Atom name);
  static void setName(MethodEnv* env, ScriptObject* self, Atom name);
  static void setNamespace(MethodEnv* env, ScriptObject* self, Atom ns);
  static ScriptObject* text(MethodEnv* env, ScriptObject* self);
  static ScriptObject* notification(MethodEnv* env, ScriptObject* self);
  // ArgumentError 1508 for a value that is neither null nor a function.
  static Atom setNotification(MethodEnv* env, ScriptObject* self, ScriptObject* f);
};

struct XMLListNatives {
  static String* toString(MethodEnv* env, ScriptObject* self);
  static String* toXMLString(MethodEnv* env, ScriptObject* self);
  static AotBool hasOwnProperty(MethodEnv* env, ScriptObject* self, Atom name);
  static AotBool propertyIsEnumerable(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* attribute(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* attributes(MethodEnv* env, ScriptObject* self);
  static ScriptObject* child(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* children(MethodEnv* env, ScriptObject* self);
  static ScriptObject* comments(MethodEnv* env, ScriptObject* self);
  static AotBool contains(MethodEnv* env, ScriptObject* self, Atom value);
  static ScriptObject* copy(MethodEnv* env, ScriptObject* self);
  static ScriptObject* descendants(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* elements(MethodEnv* env, ScriptObject* self, Atom name);
  static AotBool hasComplexContent(MethodEnv* env, ScriptObject* self);
  static AotBool hasSimpleContent(MethodEnv* env, ScriptObject* self);
  static int32_t length(MethodEnv* env, ScriptObject* self);
  static Atom name(MethodEnv* env, ScriptObject* self);
  static ScriptObject* normalize(MethodEnv* env, ScriptObject* self);
  static Atom parent(MethodEnv* env, ScriptObject* self);
  static ScriptObject* processingInstructions(MethodEnv* env, ScriptObject* self, Atom name);
  static ScriptObject* text(MethodEnv* env, ScriptObject* self);
  // The natives that need a list of exactly one item.
  static ScriptObject* addNamespace(MethodEnv* env, ScriptObject* self, Atom ns);
  static ScriptObject* appendChild(MethodEnv* env, ScriptObject* self, Atom child);
  static int32_t childIndex(MethodEnv* env, ScriptObject* self);
  static ArrayObject* inScopeNamespaces(MethodEnv* env, ScriptObject* self);
  static Atom insertChildAfter(MethodEnv* env, ScriptObject* self, Atom child1, Atom child2);
  static Atom insertChildBefore(MethodEnv* env, ScriptObject* self, Atom child1, Atom child2);
  static String* nodeKind(MethodEnv* env, ScriptObject* self);
  static Atom namespace_(MethodEnv* env, ScriptObject* self, Atom prefix, int32_t given);
  static Atom localName(MethodEnv* env, ScriptObject* self);
  static ArrayObject* namespaceDeclarations(MethodEnv* env, ScriptObject* self);
  static ScriptObject* prependChild(MethodEnv* env, ScriptObject* self, Atom value);
  static ScriptObject* removeNamespace(MethodEnv* env, ScriptObject* self, Atom ns);
  static ScriptObject* replace(MethodEnv* env, ScriptObject* self, Atom name, Atom value);
  static ScriptObject* setChildren(MethodEnv* env, ScriptObject* self, Atom value);
  static void setLocalName(MethodEnv* env, ScriptObject* self, Atom name);
  static void setName(MethodEnv* env, ScriptObject* self, Atom name);
  static void setNamespace(MethodEnv* env, ScriptObject* self, Atom ns);
};

}  // namespace velmora
