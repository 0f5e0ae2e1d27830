// XMLObject: the native instance of the E4X class XML, a script value over
// exactly one node of the E4X tree. Several XML objects may wrap the same
// node; the node has no link back to them.
//
// Invariant: the node pointer is never null once the object is made, and it
// is stored through the marking barrier (nodes are not counted).
#pragma once

#include "vm/core/ScriptObject.h"

namespace velmora {

class E4XNode;
class XMLClass;
class XMLListObject;

class XMLObject : public ScriptObject {
 public:
  XMLObject(XMLClass* type, E4XNode* node);

  // A new XML object of the class, sized by its instance traits.
  static XMLObject* create(XMLClass* type, E4XNode* node);

  E4XNode* node() const { return m_node; }
  void setNode(E4XNode* node);

  // Detaches the tree under the object's node (the player's early release of
  // an XML tree); null passes through.
  static void dispose(XMLObject* xml);

 private:
  E4XNode* m_node;
};

// The native XML object or XML list behind an atom, or null.
XMLObject* asXMLObject(Atom value);
XMLListObject* asXMLListObject(Atom value);

}  // namespace velmora
