// Namespace-set text for the byte-code dump.
#include "vm/abc/NamespaceSetText.h"

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"

namespace velmora {

// Joins the members of a namespace set with commas between braces, writing plain public ones as a
// word.
bool namespaceIsPublic(const Namespace* ns) {
  return ns && ns->isPublic() && ns->uri() && ns->uri()->length() == 0;
}

String* namespaceSetText(const NamespaceSet* set, AvmCore* core) {
  String* text = newConstantString(core, "{");
  // A null set gives "{}", like an empty one.
  for (uint32_t i = 0; set && i < set->count(); ++i) {
    if (i) text = String::concatStrings(text, newConstantString(core, ","));
    const Namespace* ns = set->at(i);
    // Tested first, because a public namespace has an empty URI that would print as nothing.
    String* member = namespaceIsPublic(ns) ? newConstantString(core, "public")
                     : (!ns || !ns->uri()) ? core->nullString()
                                           : ns->uri();
    text = String::concatStrings(text, member);
  }
  return String::concatStrings(text, newConstantString(core, "}"));
}

}  // namespace velmora
