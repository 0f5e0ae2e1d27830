// Camera and Microphone: this platform captures neither, so every compiled
// member of the two classes answers its fixed value (false, 0 or null) and
// every setter or mode call does nothing. Constructing either stays refused
// by its native class object.
// Invariant: no member keeps state, so a value a script writes through a
// setter reads back as the fixed answer.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/system/MediaClasses.h"

namespace velmora::abc::player {

// X(member, result type, answer, parameter types...)
#define PLUMO_CAMERA_ANSWERS(X)                                              \
  X(Camera_static_get_isSupported, AotBool, 0)                               \
  X(Camera_static_getCamera, ScriptObject*, nullptr, String*)                \
  X(Camera_static_get_names, ArrayObject*, nullptr)                          \
  X(Camera_static__scanHardware, void, void())                               \
  X(Camera_get_activityLevel, double, 0)                                     \
  X(Camera_get_bandwidth, int32_t, 0)                                        \
  X(Camera_get_currentFPS, double, 0)                                        \
  X(Camera_get_fps, double, 0)                                               \
  X(Camera_get_height, int32_t, 0)                                           \
  X(Camera_get_index, int32_t, 0)                                            \
  X(Camera_get_keyFrameInterval, int32_t, 0)                                 \
  X(Camera_get_loopback, AotBool, 0)                                         \
  X(Camera_get_motionLevel, int32_t, 0)                                      \
  X(Camera_get_motionTimeout, int32_t, 0)                                    \
  X(Camera_get_muted, AotBool, 0)                                            \
  X(Camera_get_name, String*, nullptr)                                       \
  X(Camera_get_quality, int32_t, 0)                                          \
  X(Camera_get_width, int32_t, 0)                                            \
  X(Camera_setCursor, Atom, kAtomUndefined, AotBool)                         \
  X(Camera_setKeyFrameInterval, Atom, kAtomUndefined, int32_t)               \
  X(Camera_setLoopback, Atom, kAtomUndefined, AotBool)                       \
  X(Camera_setMode, Atom, kAtomUndefined, int32_t, int32_t, double, AotBool) \
  X(Camera_setMotionLevel, Atom, kAtomUndefined, int32_t, int32_t)           \
  X(Camera_setQuality, Atom, kAtomUndefined, int32_t, int32_t)

// Each row ends in a backslash except the last, so a row added at the end needs one put on the row
// above it. A // remark inside the table would swallow the rows after it, because the backslashes
// join the table into one line. A property setter has result type void and the answer void(), an
// expression of type void that a void function may return. The methods named set without an
// underscore, such as setLoopBack, have result type Atom and answer kAtomUndefined. After a script
// sets gain to 50, Microphone_get_gain still gives 0.
#define PLUMO_MICROPHONE_ANSWERS(X)                                    \
  X(Microphone_static_get_isSupported, AotBool, 0)                     \
  X(Microphone_static_getMicrophone, ScriptObject*, nullptr, int32_t)  \
  X(Microphone_static_get_names, ArrayObject*, nullptr)                \
  X(Microphone_get_activityLevel, double, 0)                           \
  X(Microphone_get_gain, double, 0)                                    \
  X(Microphone_set_gain, void, void(), double)                         \
  X(Microphone_get_index, int32_t, 0)                                  \
  X(Microphone_get_muted, AotBool, 0)                                  \
  X(Microphone_get_name, String*, nullptr)                             \
  X(Microphone_get_rate, int32_t, 0)                                   \
  X(Microphone_set_rate, void, void(), int32_t)                        \
  X(Microphone_get_silenceLevel, double, 0)                            \
  X(Microphone_get_silenceTimeout, int32_t, 0)                         \
  X(Microphone_get_useEchoSuppression, AotBool, 0)                     \
  X(Microphone_get_soundTransform, ScriptObject*, nullptr)             \
  X(Microphone_set_soundTransform, void, void(), ScriptObject*)        \
  X(Microphone_get_codec, String*, nullptr)                            \
  X(Microphone_set_codec, void, void(), String*)                       \
  X(Microphone_get_framesPerPacket, int32_t, 0)                        \
  X(Microphone_set_framesPerPacket, void, void(), int32_t)             \
  X(Microphone_get_encodeQuality, int32_t, 0)                          \
  X(Microphone_set_encodeQuality, void, void(), int32_t)               \
  X(Microphone_get_noiseSuppressionLevel, int32_t, 0)                  \
  X(Microphone_set_noiseSuppressionLevel, void, void(), int32_t)       \
  X(Microphone_get_enableVAD, AotBool, 0)                              \
  X(Microphone_set_enableVAD, void, void(), AotBool)                   \
  X(Microphone_setSilenceLevel, Atom, kAtomUndefined, double, int32_t) \
  X(Microphone_setUseEchoSuppression, Atom, kAtomUndefined, AotBool)   \
  X(Microphone_setLoopBack, Atom, kAtomUndefined, AotBool)

// Both tables are expanded with the same PLUMO_FIXED_ANSWER, so a change to that macro reaches the
// members of both classes at once, and a change to one answer belongs in its row. The expansion
// has to stay inside the namespace and ahead of the two #undef lines, which end the life of the
// table names so that they cannot clash with later macros. A row without parameter types stops
// after its answer, so the macro has to accept a varying number of arguments: Camera_get_fps
// passes three, while Camera_setMode passes seven, the last four being its parameter types.
PLUMO_CAMERA_ANSWERS(PLUMO_FIXED_ANSWER)
PLUMO_MICROPHONE_ANSWERS(PLUMO_FIXED_ANSWER)
#undef PLUMO_CAMERA_ANSWERS
#undef PLUMO_MICROPHONE_ANSWERS

}  // namespace velmora::abc::player
