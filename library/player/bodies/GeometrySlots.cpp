// The text forms of the geometry classes: pieces of the block's strings with
// the Numbers between them in the virtual machine's Number-to-String form.
#include "library/player/bodies/GeometrySlots.h"

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {

String* numbersText(MethodEnv* env, std::initializer_list<TextPiece> pieces, uint32_t end) {
  AvmCore* core = env->core();
  String* text = core->emptyString();
  for (const TextPiece& piece : pieces) {
    text = String::concat(text, builtin::blockString(env, piece.text));
    text = String::concat(text, atomToString(core, core->doubleToAtom(piece.value)));
  }
  return String::concat(text, builtin::blockString(env, end));
}

}  // namespace velmora::abc::player
