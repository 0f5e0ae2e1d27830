// The printing classes' compiled members. PrintJobOptions behaves fully:
// its constructor stores the bitmap flag and its printMethod setter stores
// the value before it tests it, so a refused method still reads back.
// PrintJob has no printer behind it: every query is a fixed answer, and the
// members that would start, fill or send a job raise their error by number.
// Invariant: no PrintJob member keeps or reads state.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/PrintJobs.h"

namespace velmora::abc::player {

// Only the bitmap flag is set here. The print method is neither written nor tested, so the
// setter's check says nothing about a freshly made object.
Atom Methods::PrintJobOptions_ctor(MethodEnv* env, ScriptObject* self, AotBool printAsBitmap) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  aotSetPropertyBoolean(env, mn::PrintJobOptions_printAsBitmap, self, printAsBitmap);
  return kAtomUndefined;
}

// The property is read as an untyped atom and then turned into a String pointer. Callers must
// allow for null, because the setter stores a null before refusing it.
String* Methods::PrintJobOptions_get_printMethod(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::PrintJobOptions__printMethod, self));
}

void Methods::PrintJobOptions_set_printMethod(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The store has to stay above the loop: a match returns from the whole method, so a store placed
  // after the loop would be skipped for exactly the accepted values.
  aotSetPropertyString(env, mn::PrintJobOptions__printMethod, self, value);
  // The first match ends the method. A null value never reaches equals, matches none of the three
  // strings and so falls through to the error.
  for (uint32_t accepted : {str::printMethodAuto, str::printMethodBitmap, str::printMethodVector})
    if (value && value->equals(builtin::blockString(env, accepted))) return;
  throwErrorByName(env, mn::ArgumentError, 2008, builtin::blockString(env, str::printMethodName));
}

// Consistent with PrintJob_static_get_supportsPageSetupDialog, which answers 0, so a caller that
// tests that first can avoid this error.
AotBool Methods::PrintJob_showPageSetupDialog(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IllegalOperationError, 2037);
}

// Failure is raised, not returned as false, so a caller that only tests the Boolean result still
// has to handle the IOError.
AotBool Methods::PrintJob_start(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IOError, 2055);
}

// Both arguments are unnamed because neither is read: a null object gives 2055 just as a valid one
// does, the same number as PrintJob_start.
AotBool Methods::PrintJob_start2(MethodEnv* env, ScriptObject* self, ScriptObject*, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IOError, 2055);
}

// Raised whether or not a start was tried before, since nothing records that.
void Methods::PrintJob_send(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IOError, 2056);
}

// No page argument is examined here, so a null first object ends in 2057 and not in a null error.
void Methods::PrintJob_addPage(MethodEnv* env, ScriptObject* self, ScriptObject*, ScriptObject*,
                               ScriptObject*, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::IOError, 2057);
}

// X(member, result type, answer, parameter types...)
#define PLUMO_PRINT_JOB_ANSWERS(X)                           \
  X(PrintJob_static_get_isSupported, AotBool, 0)             \
  X(PrintJob_static_get_supportsPageSetupDialog, AotBool, 0) \
  X(PrintJob_static_get_active, AotBool, 0)                  \
  X(PrintJob_static_get_printers, ScriptObject*, nullptr)    \
  X(PrintJob_get_paperHeight, int32_t, 0)                    \
  X(PrintJob_get_paperWidth, int32_t, 0)                     \
  X(PrintJob_get_pageHeight, int32_t, 0)                     \
  X(PrintJob_get_pageWidth, int32_t, 0)                      \
  X(PrintJob_get_orientation, String*, nullptr)              \
  X(PrintJob_set_orientation, void, void(), String*)         \
  X(PrintJob_get_printer, String*, nullptr)                  \
  X(PrintJob_set_printer, void, void(), String*)             \
  X(PrintJob_get_jobName, String*, nullptr)                  \
  X(PrintJob_set_jobName, void, void(), String*)             \
  X(PrintJob_get_copies, int32_t, 0)                         \
  X(PrintJob_set_copies, void, void(), int32_t)              \
  X(PrintJob_get_paperArea, ScriptObject*, nullptr)          \
  X(PrintJob_get_printableArea, ScriptObject*, nullptr)      \
  X(PrintJob_get_maxPixelsPerInch, double, 0)                \
  X(PrintJob_get_isColor, AotBool, 0)                        \
  X(PrintJob_get_firstPage, int32_t, 0)                      \
  X(PrintJob_get_lastPage, int32_t, 0)                       \
  X(PrintJob_selectPaperSize, Atom, kAtomUndefined, String*) \
  X(PrintJob_terminate, Atom, kAtomUndefined)

// Each row becomes one method. In the setter rows void() is an expression without a value, so they
// fit the same answer column. A set value is dropped: after copies is set to 3,
// PrintJob_get_copies still answers 0.
PLUMO_PRINT_JOB_ANSWERS(PLUMO_FIXED_ANSWER)
#undef PLUMO_PRINT_JOB_ANSWERS

}  // namespace velmora::abc::player
