/*
 * Turns native values into script atoms in signature order; the letter alone decides which union
 * member of an argument is read.
 */
#include "binding/core/SignatureArguments.h"

#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"

namespace velmora {

bool convertSignatureArguments(Toplevel* toplevel, std::string_view signature,
                               std::span<const SignatureArgument> arguments, Atom* out) {
  AvmCore* core = toplevel->core();
  for (size_t i = 0; i < signature.size(); ++i) {
    const SignatureArgument& argument = arguments[i];
    switch (signature[i]) {
      case 'S':
        // A null pointer becomes the null atom of its own kind, string here and object for 'o'.
        out[i] = argument.string ? argument.string->asAtom() : kNullStringAtom;
        break;
      case 's':
        out[i] = argument.text ? core->newStringFromUtf8Z(argument.text)->asAtom() : kNullStringAtom;
        break;
      case 'o':
        out[i] = argument.object ? argument.object->asAtom() : kNullObjectAtom;
        break;
      case 'n':
        out[i] = core->doubleToAtom(argument.number);
        break;
      case 'i':
        out[i] = core->intToAtom(argument.integer);
        break;
      case 'u':
        out[i] = core->uintToAtom(argument.unsignedInteger);
        break;
      case 'b':
        // Reads the integer member because a bool is stored there as 1 or 0; an int32_t of -1 also
        // gives true.
        out[i] = argument.integer != 0 ? kTrueAtom : kFalseAtom;
        break;
      case 'a':
        out[i] = argument.atom;
        break;
      default:
        // For "nxS", out[0] is set while out[1] and out[2] stay untouched.
        return false;
    }
  }
  return true;
}

}  // namespace velmora
