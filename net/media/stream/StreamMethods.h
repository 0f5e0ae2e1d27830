// The stream's script methods by number: the one list that the stream's
// command entry dispatches on, that the classic stream natives (class
// 2101) install their accessors from, and that the script class's
// constants (library/player/net/NetStream.as) repeat; a test holds the
// declaration file's constants against this list, so the two never drift.
//
// Invariant: a number not in the list is no method (the entry does nothing
// and leaves the result undefined).
#pragma once

#include <cstdint>
#include <string_view>

namespace net {

// X(name, number, classic accessor name or null)
#define PLUMO_STREAM_METHODS(X)            \
  X(kClose, 0, nullptr)                    \
  X(kAttachAudio, 1, nullptr)              \
  X(kAttachVideo, 2, nullptr)              \
  X(kSend, 3, nullptr)                     \
  X(kSetBufferTime, 4, nullptr)            \
  X(kGetCheckPolicyFile, 5, nullptr)       \
  X(kSetCheckPolicyFile, 6, nullptr)       \
  X(kConstruct, 200, nullptr)              \
  X(kStreamIdAssigned, 201, nullptr)       \
  X(kCall, 202, nullptr)                   \
  X(kConstructForPeer, 203, nullptr)       \
  X(kGetTime, 300, "time")                 \
  X(kGetCurrentFps, 301, "currentFps")     \
  X(kGetBufferTime, 302, "bufferTime")     \
  X(kGetBufferLength, 303, "bufferLength") \
  X(kGetLiveDelay, 304, "liveDelay")       \
  X(kGetBytesLoaded, 305, "bytesLoaded")   \
  X(kGetBytesTotal, 306, "bytesTotal")     \
  X(kGetTotalFrames, 307, "decodedFrames") \
  X(kSetTotalFrames, 308, nullptr)         \
  X(kGetVideoCodecID, 311, "videocodec")   \
  X(kSetVideoCodecID, 312, nullptr)        \
  X(kGetAudioCodecID, 313, "audiocodec")   \
  X(kSetAudioCodecID, 314, nullptr)        \
  X(kGetFarID, 340, nullptr)               \
  X(kGetNearNonce, 341, nullptr)           \
  X(kGetFarNonce, 342, nullptr)            \
  X(kGetInfo, 343, nullptr)                \
  X(kGetMulticastInfo, 344, nullptr)       \
  X(kAttach, 345, nullptr)                 \
  X(kGetMaxPauseBufferTime, 400, nullptr)  \
  X(kSetMaxPauseBufferTime, 401, nullptr)  \
  X(kGetBufferTimeMax, 410, nullptr)       \
  X(kSetBufferTimeMax, 411, nullptr)       \
  X(kGetBackBufferTime, 450, nullptr)      \
  X(kSetBackBufferTime, 451, nullptr)      \
  X(kGetBackBufferLength, 452, nullptr)    \
  X(kStep, 453, nullptr)                   \
  X(kGetInBufferSeek, 454, nullptr)        \
  X(kSetInBufferSeek, 455, nullptr)

enum StreamMethod : int32_t {
#define PLUMO_STREAM_METHOD_ENUM(name, number, accessor) name = number,
  PLUMO_STREAM_METHODS(PLUMO_STREAM_METHOD_ENUM)
#undef PLUMO_STREAM_METHOD_ENUM
};

struct StreamMethodRow {
  std::string_view name;
  int32_t number;
  const char* classicAccessor;  // null: none
};

inline constexpr StreamMethodRow kStreamMethodRows[] = {
#define PLUMO_STREAM_METHOD_ROW(name, number, accessor) {#name, number, accessor},
    PLUMO_STREAM_METHODS(PLUMO_STREAM_METHOD_ROW)
#undef PLUMO_STREAM_METHOD_ROW
};

// The statistics of the info object, in the order they are set.
#define PLUMO_STREAM_INFO_FIGURES(X) \
  X(currentBytesPerSecond)           \
  X(byteCount)                       \
  X(maxBytesPerSecond)               \
  X(audioBytesPerSecond)             \
  X(audioByteCount)                  \
  X(videoBytesPerSecond)             \
  X(videoByteCount)                  \
  X(dataBytesPerSecond)              \
  X(dataByteCount)                   \
  X(droppedFrames)                   \
  X(playbackBytesPerSecond)          \
  X(audioBufferByteLength)           \
  X(videoBufferByteLength)           \
  X(dataBufferByteLength)            \
  X(audioBufferLength)               \
  X(videoBufferLength)               \
  X(dataBufferLength)                \
  X(SRTT)                            \
  X(audioLossRate)                   \
  X(videoLossRate)

inline constexpr const char* kStreamInfoNames[] = {
#define PLUMO_STREAM_INFO_NAME(name) #name,
    PLUMO_STREAM_INFO_FIGURES(PLUMO_STREAM_INFO_NAME)
#undef PLUMO_STREAM_INFO_NAME
};
inline constexpr int32_t kStreamInfoCount = int32_t(sizeof kStreamInfoNames / sizeof kStreamInfoNames[0]);

// The time setters' unit rule: seconds times 1000, a product that is not
// above 0 (NaN too) is 0, else truncated to whole milliseconds (saturating
// at the largest count).
uint32_t streamMillisecondsFromSeconds(double seconds);

// Whether the method runs past the group gate (close, construction and the
// stream id run before a stream can be rejected).
constexpr bool streamMethodSkipsGroupGate(int32_t method) {
  return method == kClose || method == kConstruct || method == kStreamIdAssigned ||
         method == kConstructForPeer;
}

}  // namespace net
