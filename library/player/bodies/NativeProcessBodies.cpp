// The compiled members of the services this platform does not offer:
// native processes and their start-up record, updating the application and
// the encrypted local store. Each is a fixed answer: false, null or nothing,
// and three refusals that throw at once, before any argument is looked at:
// NativeProcess.start (Error 3219 with the profile text in its message),
// Updater.update (an IllegalOperationError of its own message, id 0) and
// EncryptedLocalStore.setItem (an IOError of its own message, id 0).
// Invariant: no process is ever started and nothing is stored; a start-up
// record's setters discard what they are given.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/NativeProcesses.h"
#include "library/player/playerAbc/system/ErrorClasses.h"

namespace velmora::abc::player {
namespace {

// "The NativeProcess could not be started. '%1'"
constexpr uint32_t kNativeProcessNotStarted = 3219;

}  // namespace

void Methods::NativeProcess_start(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::Error, kNativeProcessNotStarted,
                   builtin::blockString(env, str::kNativeProcessUnsupported));
}

void Methods::Updater_update(MethodEnv* env, ScriptObject* self, ScriptObject*, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwNewError(env, mn::IllegalOperationError, str::kUpdaterUnsupported);
}

void Methods::EncryptedLocalStore_static_setItem(MethodEnv* env, ScriptObject* self, String*, ScriptObject*,
                                                 AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwNewError(env, mn::IOError, str::kEncryptedLocalStoreUnsupported);
}

// X(member, result type, answer, parameter types...)
#define PLUMO_UNSUPPORTED_SERVICE_ANSWERS(X)                                    \
  X(NativeProcess_static_get_isSupported, AotBool, 0)                           \
  X(NativeProcess_closeInput, void, void())                                     \
  X(NativeProcess_get_running, AotBool, 0)                                      \
  X(NativeProcess_get_standardError, ScriptObject*, nullptr)                    \
  X(NativeProcess_get_standardInput, ScriptObject*, nullptr)                    \
  X(NativeProcess_get_standardOutput, ScriptObject*, nullptr)                   \
  X(NativeProcess_exit, void, void(), AotBool)                                  \
  X(NativeProcessStartupInfo_get_executable, ScriptObject*, nullptr)            \
  X(NativeProcessStartupInfo_set_executable, void, void(), ScriptObject*)       \
  X(NativeProcessStartupInfo_get_workingDirectory, ScriptObject*, nullptr)      \
  X(NativeProcessStartupInfo_set_workingDirectory, void, void(), ScriptObject*) \
  X(NativeProcessStartupInfo_get_arguments, ScriptObject*, nullptr)             \
  X(NativeProcessStartupInfo_set_arguments, void, void(), ScriptObject*)        \
  X(Updater_static_get_isSupported, AotBool, 0)                                 \
  X(EncryptedLocalStore_static_getItem, ScriptObject*, nullptr, String*)        \
  X(EncryptedLocalStore_static_removeItem, void, void(), String*)               \
  X(EncryptedLocalStore_static_reset, void, void())                             \
  X(EncryptedLocalStore_static_get_isSupported, AotBool, 0)
PLUMO_UNSUPPORTED_SERVICE_ANSWERS(PLUMO_FIXED_ANSWER)
#undef PLUMO_UNSUPPORTED_SERVICE_ANSWERS

}  // namespace velmora::abc::player
