// The compiled members of DatagramSocket and ServerSocket: each public
// member hands its arguments, in order and unchanged, to the private
// native of the row and returns its answer; the declarations give the
// defaults (port 0 of "0.0.0.0", a backlog of 0, the whole of the bytes).
// Both classes are offered: isSupported answers true.
// Invariant: no member checks or keeps anything of its own; every refusal
// and every state is the native half's.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "vm/abc/MethodEnv.h"

// Defines Methods::member(env, self, parameters) as a call of the native
// with the receiver and the arguments; params and args are parenthesised
// lists, each entry led by a comma.
#define PLUMO_FORWARD_TO_NATIVE(member, R, kind, native, params, args)                                      \
  R Methods::member(MethodEnv* env, ScriptObject* self PLUMO_FORWARD_LIST params) {                         \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                    \
    return builtin::callBlockMethod<AotValueKind::kind>(env, method::native, self PLUMO_FORWARD_LIST args); \
  }
#define PLUMO_FORWARD_LIST(...) __VA_ARGS__

namespace velmora::abc::player {

PLUMO_FIXED_ANSWER(DatagramSocket_static_get_isSupported, AotBool, 1)
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_bind, void, kVoid, DatagramSocket_internalBind,
                        (, int32_t localPort, String* localAddress), (, localPort, localAddress))
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_connect, void, kVoid, DatagramSocket_internalConnect,
                        (, String* remoteAddress, int32_t remotePort), (, remoteAddress, remotePort))
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_receive, void, kVoid, DatagramSocket_internalReceive, (), ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_close, void, kVoid, DatagramSocket_internalClose, (), ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_send, void, kVoid, DatagramSocket_internalSend,
                        (, ScriptObject* bytes, uint32_t offset, uint32_t length, String* address,
                         int32_t port),
                        (, bytes, offset, length, address, port))
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_get_connected, AotBool, kBoolean, DatagramSocket_internalGetConnected,
                        (), ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_get_bound, AotBool, kBoolean, DatagramSocket_internalGetBound, (), ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_get_localAddress, String*, kString,
                        DatagramSocket_internalGetLocalAddress, (), ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_get_localPort, int32_t, kInt, DatagramSocket_internalGetLocalPort, (),
                        ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_get_remoteAddress, String*, kString,
                        DatagramSocket_internalGetRemoteAddress, (), ())
PLUMO_FORWARD_TO_NATIVE(DatagramSocket_get_remotePort, int32_t, kInt, DatagramSocket_internalGetRemotePort,
                        (), ())

PLUMO_FIXED_ANSWER(ServerSocket_static_get_isSupported, AotBool, 1)
PLUMO_FORWARD_TO_NATIVE(ServerSocket_bind, void, kVoid, ServerSocket_internalBind,
                        (, int32_t localPort, String* localAddress), (, localPort, localAddress))
PLUMO_FORWARD_TO_NATIVE(ServerSocket_listen, void, kVoid, ServerSocket_internalListen, (, int32_t backlog),
                        (, backlog))
PLUMO_FORWARD_TO_NATIVE(ServerSocket_close, void, kVoid, ServerSocket_internalClose, (), ())
PLUMO_FORWARD_TO_NATIVE(ServerSocket_get_listening, AotBool, kBoolean, ServerSocket_internalListening, (), ())
PLUMO_FORWARD_TO_NATIVE(ServerSocket_get_bound, AotBool, kBoolean, ServerSocket_internalBound, (), ())

}  // namespace velmora::abc::player

#undef PLUMO_FORWARD_LIST
#undef PLUMO_FORWARD_TO_NATIVE
