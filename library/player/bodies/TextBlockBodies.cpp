// The compiled members of TextBlock that guard line creation: createTextLine
// and recreateTextLine check their arguments, then hand over to the private
// native DoCreateTextLine, which composes, links and reports the line.
// Invariants: every refusal is ArgumentError 2004 through Error.throwError,
// with the refused parameter's name as an extra argument (the message has
// no placeholder); the checks run in the order the script side promises, so
// a block without content answers createTextLine with null before any
// argument is looked at, while recreateTextLine checks everything and lets
// the native empty the line it was given.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/text/engine/EngineConstants.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

[[noreturn]] void refuse(MethodEnv* env, uint32_t parameter) {
  throwErrorByName(env, mn::ArgumentError, 2004, blockString(env, parameter));
}

// previousLine.validity != TextLineValidity.VALID || previousLine.textBlock
// != this: a line to follow must be a valid line of this block.
void checkPreviousLine(MethodEnv* env, ScriptObject* self, ScriptObject* previousLine) {
  if (!previousLine) return;
  const Atom validity = aotGetPropertyAtom(env, mn::TextLine_get_validity, previousLine);
  ScriptObject* validities = builtin::definitionByName(env, mn::TextLineValidity);
  const Atom valid = aotGetPropertyAtom(env, mn::TextLineValidity_static_VALID, validities);
  if (atomEquals(env->core(), validity, valid) != kTrueAtom) refuse(env, str::previousLine);
  const Atom block = aotGetPropertyAtom(env, mn::TextLine_get_textBlock, previousLine);
  if (atomEquals(env->core(), block, self->asAtom()) != kTrueAtom) refuse(env, str::previousLine);
}

// width < 0 && !forceFit || width > TextLine.MAX_LINE_WIDTH (NaN passes
// both tests, as the comparisons in script do).
void checkWidth(MethodEnv* env, double width, AotBool forceFit) {
  ScriptObject* lines = builtin::definitionByName(env, mn::TextLine);
  const double widest = atomToNumber(aotGetPropertyAtom(env, mn::TextLine_static_MAX_LINE_WIDTH, lines));
  if ((width < 0 && !forceFit) || width > widest) refuse(env, str::width);
}

ScriptObject* createLine(MethodEnv* env, ScriptObject* self, ScriptObject* previousLine, double width,
                         double offset, AotBool forceFit, ScriptObject* reuseLine) {
  return callByName<K::kObject>(env, mn::TextBlock_DoCreateTextLine, self, previousLine, width, offset,
                                forceFit, reuseLine);
}

}  // namespace

ScriptObject* Methods::TextBlock_createTextLine(MethodEnv* env, ScriptObject* self,
                                                ScriptObject* previousLine, double width, double offset,
                                                AotBool forceFit) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomIsNull(aotGetPropertyAtom(env, mn::TextBlock_get_content, self))) return nullptr;
  checkPreviousLine(env, self, previousLine);
  checkWidth(env, width, forceFit);
  if (width == 0 && !forceFit) return nullptr;
  return createLine(env, self, previousLine, width, offset, forceFit, nullptr);
}

ScriptObject* Methods::TextBlock_recreateTextLine(MethodEnv* env, ScriptObject* self, ScriptObject* textLine,
                                                  ScriptObject* previousLine, double width, double offset,
                                                  AotBool forceFit) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!textLine) refuse(env, str::textLine);
  checkPreviousLine(env, self, previousLine);
  if (previousLine == textLine) refuse(env, str::previousLine);
  checkWidth(env, width, forceFit);
  aotSetPropertyAtom(env, mn::TextLine_userData, textLine, kNullObjectAtom);
  return createLine(env, self, previousLine, width, offset, forceFit, textLine);
}

}  // namespace velmora::abc::player
