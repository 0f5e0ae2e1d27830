// The peer-to-peer interface of a connection to an "rtmfp:" URL: the
// connection's groups join, leave and run their operations through the
// RTMFP interface of the connection's transport (RTMFPNetGroupCalls), and
// each group's events reach it on the connection's status queue.
//
// Invariant: a group handle stands for one joined RTMFP::PlumoGroup from
// joinGroupFor to leaveGroup; the interface is made by the connection and
// lives as long as its transport's RTMFP interface.
#pragma once

#include <set>

#include "net/media/connection/PeerGroupInterface.h"
#include "net/p2p/player/RTMFPGroupStreamCalls.h"
#include "net/p2p/player/RTMFPNetGroupCalls.h"

namespace net {

class RtmfpPeerGroups final : public PeerGroupInterface {
 public:
  explicit RtmfpPeerGroups(RTMFPInterface& rtmfp) : m_calls(rtmfp), m_streams(rtmfp) {}

  bool isRunning() override { return m_calls.isRunning(); }
  // A group without a target raises no events.
  PeerGroupHandle* joinGroup(std::string_view groupspec) override { return joinGroupFor(groupspec, nullptr); }
  PeerGroupHandle* joinGroupFor(std::string_view groupspec, StatusTarget* target) override;
  void leaveGroup(PeerGroupHandle* group) override;
  // Every group still joined leaves (the connection closes).
  void leaveAll();

  bool post(PeerGroupHandle* group, std::span<const uint8_t> message) override {
    return m_calls.post(groupOf(group), message);
  }
  std::string sendToNearest(PeerGroupHandle* group, std::span<const uint8_t> message,
                            std::string_view groupAddress, std::string_view second,
                            std::string_view third) override;
  std::string sendToNeighbor(PeerGroupHandle* group, std::span<const uint8_t> message,
                             std::string_view sendMode) override {
    return m_calls.sendToNeighbor(groupOf(group), message, sendMode).value_or(std::string());
  }
  std::string receiveMode(PeerGroupHandle* group) override {
    return m_calls.receiveMode(groupOf(group)).value_or(std::string());
  }
  void setReceiveMode(PeerGroupHandle* group, std::string_view mode) override {
    m_calls.setReceiveMode(groupOf(group), mode);
  }
  double estimatedMemberCount(PeerGroupHandle* group) override {
    return m_calls.estimatedMemberCount(groupOf(group));
  }
  double neighborCount(PeerGroupHandle* group) override { return m_calls.neighborCount(groupOf(group)); }
  std::string localCoverageFrom(PeerGroupHandle* group) override {
    return m_calls.localCoverageFrom(groupOf(group));
  }
  std::string localCoverageTo(PeerGroupHandle* group) override {
    return m_calls.localCoverageTo(groupOf(group));
  }
  PeerGroupRates rates(PeerGroupHandle* group) override {
    PeerGroupRates rates;
    m_calls.rates(groupOf(group), rates.values);
    return rates;
  }
  std::string groupAddressOfPeer(std::string_view peerId) override {
    return m_calls.groupAddressOfPeer(peerId);
  }
  std::string replicationStrategy(PeerGroupHandle* group) override {
    return m_calls.replicationStrategy(groupOf(group));
  }
  void setReplicationStrategy(PeerGroupHandle* group, std::string_view strategy) override {
    m_calls.setReplicationStrategy(groupOf(group), strategy);
  }
  void updateHaveBlocks(PeerGroupHandle* group, bool add, uint64_t first, uint64_t last) override {
    m_calls.changeHaveObjects(groupOf(group), first, last, add);
  }
  void updateWantBlocks(PeerGroupHandle* group, bool add, uint64_t first, uint64_t last) override {
    m_calls.changeWantObjects(groupOf(group), first, last, add);
  }
  void writeRequestedBlock(PeerGroupHandle* group, int32_t requestId,
                           std::span<const uint8_t> object) override {
    m_calls.writeRequestedObject(groupOf(group), requestId, object);
  }
  void denyRequestedBlock(PeerGroupHandle* group, int32_t requestId) override {
    m_calls.denyRequestedObject(groupOf(group), requestId);
  }
  bool addNeighbor(PeerGroupHandle* group, std::string_view peerId) override {
    return m_calls.addNeighbor(groupOf(group), peerId);
  }
  bool addMemberHint(PeerGroupHandle* group, std::string_view peerId) override {
    return m_calls.addMemberHint(groupOf(group), peerId);
  }

  // A stream's group stream (RTMFPGroupStreamCalls).
  double streamMulticastParameter(uint32_t streamId, int32_t selector) override {
    return m_streams.multicastProperty(streamId, selector);
  }
  void setStreamMulticastParameter(uint32_t streamId, int32_t selector, double value) override {
    m_streams.setMulticastProperty(streamId, selector, value);
  }
  bool playStream(uint32_t streamId, std::string_view name) override {
    return !m_streams.nameGroupStream(streamId, name);
  }
  void stopStreamPlaying(uint32_t streamId) override { m_streams.stopPlaying(streamId); }
  bool publishStream(uint32_t streamId, std::string_view name) override {
    return !m_streams.openMulticastStream(streamId, name);
  }
  void stopStreamPublishing(uint32_t streamId) override { m_streams.stopPublishing(streamId); }
  bool streamMulticastInfo(uint32_t streamId, std::array<double, 19>& values) override;

 private:
  // The handle is the joined group itself, never dereferenced here.
  static RTMFP::PlumoGroup* groupOf(PeerGroupHandle* handle) {
    return reinterpret_cast<RTMFP::PlumoGroup*>(handle);
  }

  RTMFPNetGroupCalls m_calls;
  RTMFPGroupStreamCalls m_streams;
  std::set<RTMFP::PlumoGroup*> m_joined;
};

}  // namespace net
