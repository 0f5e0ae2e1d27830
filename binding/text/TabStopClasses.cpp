// The tab-stop instances (see TabStopClasses.h).
#include "binding/text/TabStopClasses.h"

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextEngineVocabulary.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// Keeps the alignment, position and decimal token of one tab stop and checks each value before it
// is stored. The word table serves both directions: the setter turns a word into its code and the
// getter turns the code back. TextBlock's composer callbacks later read the code, position and
// token directly from the instance.
constexpr EnumName kTabAlignmentWords[] = {{"start", kTabAlignStart},
                                           {"center", kTabAlignCenter},
                                           {"end", kTabAlignEnd},
                                           {"decimal", kTabAlignDecimal}};

}  // namespace

TabStopObject::~TabStopObject() {
  gc::releaseRCPointer(&m_decimalAlignmentToken);
  m_decimalAlignmentToken = nullptr;
}

String* TabStopObject::alignment() { return vocabularyWord(core(), kTabAlignmentWords, m_alignment); }

void TabStopObject::setAlignment(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  // Null is tested before the word lookup, so it gets the null error rather than the unknown-word
  // one.
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "alignment");
  m_alignment = top->checkEnumString(kTabAlignmentWords, "alignment", value);
}

void TabStopObject::setPosition(double value) {
  // TextBlockObject::setTabStops starts its order check from -1 and so counts on no position being
  // negative.
  if (value < 0) playerToplevelOf(this)->throwArgumentError(kParametersInvalidError);
  m_position = value;
}

void TabStopObject::setDecimalAlignmentToken(String* value) {
  playerToplevelOf(this)->checkNullArgument(value ? value->asAtom() : kNullObjectAtom,
                                            "decimalAlignmentToken");
  gc::writeBarrierRC(&m_decimalAlignmentToken, core()->internString(value));
}

ScriptObject* TabStopClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TabStopObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
