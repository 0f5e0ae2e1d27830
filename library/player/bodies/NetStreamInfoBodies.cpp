// The statistics snapshots of a stream and of a peer group: constructors
// that store every figure unchanged in declaration order, and toString, one
// line of name=value pairs separated by one blank. NetStreamInfo prints the
// three buffer lengths before the three buffer byte lengths and names SRTT
// "srtt"; NetStreamMulticastInfo and NetGroupInfo print their figures in
// slot order.
// Invariant: each figure's slot is written once, by the constructor; the
// getters read the slots ([GetSlot]) and the text reads the same slots.
#include <initializer_list>
#include <span>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/NetGroup.h"
#include "library/player/playerAbc/net/NetStream.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::blockNameText;

// One pair of the text: the getter whose name labels it (0: the block
// string label instead, with its "=") and the slot it prints.
struct FigureLabel {
  // Used only when label is 0. The choice is made by testing label, so a zero here does not by
  // itself select the other form.
  uint32_t getterName;
  // Must be a slot of the object being printed, since figuresText reads it straight from self.
  uint32_t slotId;
  // The default lets the pair macros give only the first two fields. A string named here must end
  // in its own "=", because figuresText adds none after it.
  uint32_t label = 0;
};

// The figures stored in consecutive slots from the first one.
void storeFigures(MethodEnv* env, ScriptObject* self, uint32_t firstSlot,
                  std::initializer_list<double> figures) {
  // Base construction happens here, before the first slot is written, so the three constructors
  // that call this must not do it themselves.
  constructBase(env, self);
  uint32_t slotId = firstSlot;
  // The slot is found by position alone: the figure at index i goes to firstSlot + i, so index 3
  // goes to firstSlot + 3. The caller must list the figures in slot order, without gaps.
  for (double figure : figures) storeSlot(self, slotId++, env->core()->doubleToAtom(figure));
}

// Builds the text from left to right in the order of the table, whatever the slot order. Strings
// are immutable, so each concat returns a new one and its result has to be assigned back.
String* figuresText(MethodEnv* env, ScriptObject* self, std::span<const FigureLabel> pairs) {
  AvmCore* core = env->core();
  String* equals = blockString(env, str::kStatisticsEquals);
  String* blank = blockString(env, str::kStatisticsSeparator);
  String* text = core->emptyString();
  for (const FigureLabel& pair : pairs) {
    // The blank goes before each pair except the first, so none is left at the end. The empty text
    // marks the first pair; once a pair has been added, its name and equals sign make the length
    // positive even if the figure is 0.
    if (text->length() > 0) text = String::concat(text, blank);
    // A label already contains its equals sign; a getter name needs one appended in the other
    // branch.
    if (pair.label) text = String::concat(text, blockString(env, pair.label));
    else
      text = String::concat(String::concat(text, atomToString(core, blockNameText(env, pair.getterName))),
                            equals);
    // The figure is printed by the language's Number to String rule: 1500 gives "1500", 0.5 gives
    // "0.5" and NaN gives "NaN". A byteCount of 1500 thus adds "byteCount=1500".
    text = String::concat(text, atomToString(core, slotAtom(self, pair.slotId)));
  }
  return text;
}

// One token produces both the getter name and the slot, so the printed name and the printed value
// belong to the same figure.
#define PLUMO_INFO_PAIR(name) \
  { mn::NetStreamInfo_get_##name, slot::NetStreamInfo_m_##name }
// The order of entries is the order of printing. audioBufferLength is at index 11 here although
// its slot is 14 after the first, because the constructor stores the byte lengths ahead of it. The
// srtt entry is written out because its text comes from a label. A new figure needs a slot, a
// constructor argument and an entry here to be stored and printed.
constexpr FigureLabel kInfoPairs[] = {
    PLUMO_INFO_PAIR(currentBytesPerSecond), PLUMO_INFO_PAIR(byteCount),
    PLUMO_INFO_PAIR(maxBytesPerSecond),     PLUMO_INFO_PAIR(audioBytesPerSecond),
    PLUMO_INFO_PAIR(audioByteCount),        PLUMO_INFO_PAIR(videoBytesPerSecond),
    PLUMO_INFO_PAIR(videoByteCount),        PLUMO_INFO_PAIR(dataBytesPerSecond),
    PLUMO_INFO_PAIR(dataByteCount),         PLUMO_INFO_PAIR(playbackBytesPerSecond),
    PLUMO_INFO_PAIR(droppedFrames),         PLUMO_INFO_PAIR(audioBufferLength),
    PLUMO_INFO_PAIR(videoBufferLength),     PLUMO_INFO_PAIR(dataBufferLength),
    PLUMO_INFO_PAIR(audioBufferByteLength), PLUMO_INFO_PAIR(videoBufferByteLength),
    PLUMO_INFO_PAIR(dataBufferByteLength),  {0, slot::NetStreamInfo_m_srtt, str::kStreamInfoSrttLabel},
    PLUMO_INFO_PAIR(audioLossRate),         PLUMO_INFO_PAIR(videoLossRate),
};
#undef PLUMO_INFO_PAIR

// Like the macro for the stream's figures, but with this class's getters and slots; the tables
// cannot share one because the class name is part of each pasted identifier.
#define PLUMO_MULTICAST_PAIR(name) \
  { mn::NetStreamMulticastInfo_get_##name, slot::NetStreamMulticastInfo_m_##name }
// No entry sets a label, so all are printed under their getter names. Reordering the lines changes
// only the text, not what is stored.
constexpr FigureLabel kMulticastPairs[] = {
    PLUMO_MULTICAST_PAIR(sendDataBytesPerSecond),
    PLUMO_MULTICAST_PAIR(sendControlBytesPerSecond),
    PLUMO_MULTICAST_PAIR(receiveDataBytesPerSecond),
    PLUMO_MULTICAST_PAIR(receiveControlBytesPerSecond),
    PLUMO_MULTICAST_PAIR(bytesPushedToPeers),
    PLUMO_MULTICAST_PAIR(fragmentsPushedToPeers),
    PLUMO_MULTICAST_PAIR(bytesRequestedByPeers),
    PLUMO_MULTICAST_PAIR(fragmentsRequestedByPeers),
    PLUMO_MULTICAST_PAIR(bytesPushedFromPeers),
    PLUMO_MULTICAST_PAIR(fragmentsPushedFromPeers),
    PLUMO_MULTICAST_PAIR(bytesRequestedFromPeers),
    PLUMO_MULTICAST_PAIR(fragmentsRequestedFromPeers),
    PLUMO_MULTICAST_PAIR(sendControlBytesPerSecondToServer),
    PLUMO_MULTICAST_PAIR(receiveDataBytesPerSecondFromServer),
    PLUMO_MULTICAST_PAIR(bytesReceivedFromServer),
    PLUMO_MULTICAST_PAIR(fragmentsReceivedFromServer),
    PLUMO_MULTICAST_PAIR(receiveDataBytesPerSecondFromIPMulticast),
    PLUMO_MULTICAST_PAIR(bytesReceivedFromIPMulticast),
    PLUMO_MULTICAST_PAIR(fragmentsReceivedFromIPMulticast),
};
#undef PLUMO_MULTICAST_PAIR

// The third field is left out and stays 0, which selects the getter name in figuresText.
#define PLUMO_GROUP_PAIR(name) \
  { mn::NetGroupInfo_get_##name, slot::NetGroupInfo_m_##name }
// Eight entries, one for each figure NetGroupInfo's constructor stores.
constexpr FigureLabel kGroupPairs[] = {
    PLUMO_GROUP_PAIR(postingSendDataBytesPerSecond),
    PLUMO_GROUP_PAIR(postingSendControlBytesPerSecond),
    PLUMO_GROUP_PAIR(postingReceiveDataBytesPerSecond),
    PLUMO_GROUP_PAIR(postingReceiveControlBytesPerSecond),
    PLUMO_GROUP_PAIR(routingSendBytesPerSecond),
    PLUMO_GROUP_PAIR(routingReceiveBytesPerSecond),
    PLUMO_GROUP_PAIR(objectReplicationSendBytesPerSecond),
    PLUMO_GROUP_PAIR(objectReplicationReceiveBytesPerSecond),
};
#undef PLUMO_GROUP_PAIR

}  // namespace

// All twenty figures are doubles, so the compiler accepts them in any order; the caller has to
// keep to this one, with the three byte lengths ahead of the three lengths.
Atom Methods::NetStreamInfo_ctor(MethodEnv* env, ScriptObject* self, double currentBytesPerSecond,
                                 double byteCount, double maxBytesPerSecond, double audioBytesPerSecond,
                                 double audioByteCount, double videoBytesPerSecond, double videoByteCount,
                                 double dataBytesPerSecond, double dataByteCount,
                                 double playbackBytesPerSecond, double droppedFrames,
                                 double audioBufferByteLength, double videoBufferByteLength,
                                 double dataBufferByteLength, double audioBufferLength,
                                 double videoBufferLength, double dataBufferLength, double srtt,
                                 double audioLossRate, double videoLossRate) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Twenty figures need twenty consecutive slots, so the last lies 19 after the first. A slot
  // added or removed between them stops the build, where storeFigures would otherwise write into
  // the wrong slots. Two slots swapped inside the range leave the difference at 19, so their order
  // must be matched by hand.
  static_assert(slot::NetStreamInfo_m_videoLossRate - slot::NetStreamInfo_m_currentBytesPerSecond == 19);
  // Position decides the slot: audioBufferByteLength at index 11 goes to the first slot + 11,
  // audioBufferLength to + 14 and srtt to + 17.
  storeFigures(env, self, slot::NetStreamInfo_m_currentBytesPerSecond,
               {currentBytesPerSecond, byteCount,
                maxBytesPerSecond,     audioBytesPerSecond,
                audioByteCount,        videoBytesPerSecond,
                videoByteCount,        dataBytesPerSecond,
                dataByteCount,         playbackBytesPerSecond,
                droppedFrames,         audioBufferByteLength,
                videoBufferByteLength, dataBufferByteLength,
                audioBufferLength,     videoBufferLength,
                dataBufferLength,      srtt,
                audioLossRate,         videoLossRate});
  return kAtomUndefined;
}

String* Methods::NetStreamInfo_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The text is built anew from the slots on each call; nothing is cached.
  return figuresText(env, self, kInfoPairs);
}

Atom Methods::NetStreamMulticastInfo_ctor(
    MethodEnv* env, ScriptObject* self, double sendDataBytesPerSecond, double sendControlBytesPerSecond,
    double receiveDataBytesPerSecond, double receiveControlBytesPerSecond, double bytesPushedToPeers,
    double fragmentsPushedToPeers, double bytesRequestedByPeers, double fragmentsRequestedByPeers,
    double bytesPushedFromPeers, double fragmentsPushedFromPeers, double bytesRequestedFromPeers,
    double fragmentsRequestedFromPeers, double sendControlBytesPerSecondToServer,
    double receiveDataBytesPerSecondFromServer, double bytesReceivedFromServer,
    double fragmentsReceivedFromServer, double receiveDataBytesPerSecondFromIPMulticast,
    double bytesReceivedFromIPMulticast, double fragmentsReceivedFromIPMulticast) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Nineteen figures take the first slot and the 18 after it. The check covers the length of the
  // range, not the order within it.
  static_assert(slot::NetStreamMulticastInfo_m_fragmentsReceivedFromIPMulticast -
                    slot::NetStreamMulticastInfo_m_sendDataBytesPerSecond ==
                18);
  // The list repeats the parameter order, which is also the slot order, from
  // sendDataBytesPerSecond at index 0 to fragmentsReceivedFromIPMulticast at index 18.
  storeFigures(
      env, self, slot::NetStreamMulticastInfo_m_sendDataBytesPerSecond,
      {sendDataBytesPerSecond, sendControlBytesPerSecond, receiveDataBytesPerSecond,
       receiveControlBytesPerSecond, bytesPushedToPeers, fragmentsPushedToPeers, bytesRequestedByPeers,
       fragmentsRequestedByPeers, bytesPushedFromPeers, fragmentsPushedFromPeers, bytesRequestedFromPeers,
       fragmentsRequestedFromPeers, sendControlBytesPerSecondToServer, receiveDataBytesPerSecondFromServer,
       bytesReceivedFromServer, fragmentsReceivedFromServer, receiveDataBytesPerSecondFromIPMulticast,
       bytesReceivedFromIPMulticast, fragmentsReceivedFromIPMulticast});
  return kAtomUndefined;
}

String* Methods::NetStreamMulticastInfo_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The table is constexpr and is passed as a span, so its length travels with it and no count has
  // to be kept in step.
  return figuresText(env, self, kMulticastPairs);
}

Atom Methods::NetGroupInfo_ctor(MethodEnv* env, ScriptObject* self, double postingSendDataBytesPerSecond,
                                double postingSendControlBytesPerSecond,
                                double postingReceiveDataBytesPerSecond,
                                double postingReceiveControlBytesPerSecond, double routingSendBytesPerSecond,
                                double routingReceiveBytesPerSecond,
                                double objectReplicationSendBytesPerSecond,
                                double objectReplicationReceiveBytesPerSecond) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Eight figures span a distance of 7. Adding a figure means changing this number together with
  // the list, the parameters and kGroupPairs.
  static_assert(slot::NetGroupInfo_m_objectReplicationReceiveBytesPerSecond -
                    slot::NetGroupInfo_m_postingSendDataBytesPerSecond ==
                7);
  // routingSendBytesPerSecond, at index 4, goes to the first slot + 4; leaving out an earlier
  // figure would move it and all later ones down by one.
  storeFigures(
      env, self, slot::NetGroupInfo_m_postingSendDataBytesPerSecond,
      {postingSendDataBytesPerSecond, postingSendControlBytesPerSecond, postingReceiveDataBytesPerSecond,
       postingReceiveControlBytesPerSecond, routingSendBytesPerSecond, routingReceiveBytesPerSecond,
       objectReplicationSendBytesPerSecond, objectReplicationReceiveBytesPerSecond});
  return kAtomUndefined;
}

String* Methods::NetGroupInfo_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The self passed in must be a NetGroupInfo, as the slot ids in this table are meaningful only
  // for that class.
  return figuresText(env, self, kGroupPairs);
}

}  // namespace velmora::abc::player
