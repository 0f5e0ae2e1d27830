// The text of a namespace set as the byte-code dump prints it, and the test
// for the plain public namespace that goes with it.
//
// Invariant: a member is written "public" exactly when namespaceIsPublic
// holds for it, "null" when it has no URI, else as its URI text.
#pragma once

namespace velmora {

class AvmCore;
class Namespace;
class NamespaceSet;
class String;

// The plain public kind with an empty URI.
bool namespaceIsPublic(const Namespace* ns);
// "{public,a.b}"; "{}" for an empty set.
String* namespaceSetText(const NamespaceSet* set, AvmCore* core);

}  // namespace velmora
