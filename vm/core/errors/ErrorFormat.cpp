// Error message texts and the message-argument formatters. The message of
// an id is built from interned digits so that repeated throws of one id
// share them; the table search itself lives in ErrorMessages.cpp.
#include "vm/core/errors/ErrorFormat.h"

#include "vm/abc/MethodInfo.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringStreams.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

String* join(AvmCore* core, String* left, const char* text) {
  return String::concat(left, core->newConstantCString(text));
}

}  // namespace

// Without a debugger the result is the bare number, such as "Error #1009"; with one and a known
// text it becomes "Error #1009: " followed by the text.
String* AvmCore::formatErrorMessage(int32_t id) {
  String* message = String::concat(newConstantCString("Error #"), internIntString(id));
  if (!debugger()) return message;
  const int32_t language = messageLanguage();
  // As an unsigned number a negative language is very large, so this one test turns away both ends
  // of the range.
  if (uint32_t(language) >= kVmMessageLanguageCount) return message;
  // The texts lie language by language, kVmErrorCount to each, so language 2 starts at 2 *
  // kVmErrorCount.
  String* text = findErrorText(this, id, kVmErrorIndex, kVmErrorTexts + uint32_t(language) * kVmErrorCount,
                               kVmErrorCount);
  if (!text) return message;
  return String::concat(join(this, message, ": "), text);
}

String* formatErrorMessageWithArgs(AvmCore* core, int32_t id, const String* arg1, const String* arg2,
                                   const String* arg3) {
  String* messageTemplate = core->formatErrorMessage(id);
  if (!messageTemplate) return core->emptyString();
  // The copy owns the bytes c_str points to and must live until formatMessage has read them.
  Utf8StringCopy format(messageTemplate);
  StringPrintWriter out(core);
  out.formatMessage(format.c_str(), arg1, arg2, arg3);
  return core->newStringFromUtf8WithLength(out.view());
}

String* AvmCore::formatAtom(Atom atom) {
  // Null is answered first because the object and string cases below use the atom's pointer.
  if (atomIsNull(atom)) return nullString();
  switch (atomKind(atom)) {
    case kObjectType:
      return static_cast<ScriptObject*>(atomPtr(atom))->formatDebugName(this);
    case kStringType: {
      // The text goes between the quotes unescaped: hello reads as "hello", and a quote inside it
      // stays as it is.
      String* quoted = String::concat(newConstantCString("\""), static_cast<String*>(atomPtr(atom)));
      return join(this, quoted, "\"");
    }
    default:
      // Namespaces, undefined, booleans and numbers read as their string
      // conversion (a namespace as its URI, a double in shortest form).
      return atomToString(this, atom);
  }
}

// Null traits give "*". A name in a package reads as flash.geom.Point, and one whose namespace URI
// is empty as plain Point, without a leading dot.
String* AvmCore::formatTraitsName(Traits* traits) {
  if (!traits) return newConstantCString("*");
  String* text = emptyString();
  // Traits derived directly from the builtin Class and having instance traits describe a class
  // object, so the name comes from the instance traits: "class flash.geom.Point".
  if (traits->base && traits->base == builtinTraits().traits[kBuiltinClass] && traits->itraits) {
    text = newConstantCString("class ");
    traits = traits->itraits;
  }
  const Namespace* ns = traits->ns();
  if (ns && ns->uri() && ns->uri()->length() > 0) text = join(this, String::concat(text, ns->uri()), ".");
  return traits->name() ? String::concatStrings(text, traits->name()) : join(this, text, "(null)");
}

String* formatMultinameName(AvmCore* core, const Multiname* name) {
  return name ? formatMultinameName(core, *name) : core->emptyString();
}

String* formatMultinameName(AvmCore* core, const Multiname& name) { return name.format(core); }

// A method without a name, or no method at all, still gives readable text, "?()", so callers
// needn't test for null.
String* formatMethodName(AvmCore* core, MethodInfo* method) {
  String* name = method ? method->getMethodName() : nullptr;
  if (!name) return core->newConstantCString("?()");
  return join(core, name, "()");
}

}  // namespace velmora
