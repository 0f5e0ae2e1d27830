// A peer-to-peer interface for the group tests: joins hand out the
// address of a group number, every call is logged, and the answers are
// fixed texts and numbers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/media/connection/PeerGroupInterface.h"

namespace net::connectiontest {

struct FakeGroupPeer final : PeerGroupInterface {
  // The operations below do not look at this flag; just isRunning reports it. A call made while it
  // is false is therefore still logged, which shows a test that the caller did not ask first.
  bool running = true;
  std::vector<std::string> log;
  // Storage that lends its addresses as handles; the numbers themselves are not read.
  int32_t groups[4] = {};
  std::string strategy = "lowestFirst";
  std::string receive = "exact";

  // The index must be 0 to 3. The result is distinct and not null for each index, but it points to
  // an int32_t and may be compared, not used as a real group.
  PeerGroupHandle* handleOf(int32_t i) { return reinterpret_cast<PeerGroupHandle*>(&groups[i]); }
  bool isRunning() override { return running; }
  PeerGroupHandle* joinGroup(std::string_view specifier) override {
    log.push_back("join " + std::string(specifier));
    // Every join gives the same handle, so the log cannot tell two joined groups apart.
    return handleOf(1);
  }
  void leaveGroup(PeerGroupHandle* group) override {
    // Any other handle, null included, is logged as "leave ?", so a wrong one shows up as a
    // mismatch in the log.
    log.push_back(group == handleOf(1) ? "leave 1" : "leave ?");
  }
  bool post(PeerGroupHandle*, std::span<const uint8_t> message) override {
    log.push_back("post " + std::to_string(message.size()));
    return true;
  }
  std::string sendToNearest(PeerGroupHandle*, std::span<const uint8_t>, std::string_view address,
                            std::string_view second, std::string_view third) override {
    // Empty parts keep their commas: "abcd", "x" and "" give "nearest abcd,x,".
    log.push_back("nearest " + std::string(address) + "," + std::string(second) + "," + std::string(third));
    return "no route";
  }
  std::string sendToNeighbor(PeerGroupHandle*, std::span<const uint8_t>, std::string_view mode) override {
    log.push_back("neighbor " + std::string(mode));
    return "sent";
  }
  std::string receiveMode(PeerGroupHandle*) override { return receive; }
  // The text is copied into the fake's own string, so the caller's view need not outlive the call.
  void setReceiveMode(PeerGroupHandle*, std::string_view mode) override { receive = mode; }
  double estimatedMemberCount(PeerGroupHandle*) override { return 12; }
  double neighborCount(PeerGroupHandle*) override { return 3; }
  std::string localCoverageFrom(PeerGroupHandle*) override { return "00ff"; }
  std::string localCoverageTo(PeerGroupHandle*) override { return "ff00"; }
  // Each value is its index plus one, so swapped or shifted fields show.
  PeerGroupRates rates(PeerGroupHandle*) override { return {{1, 2, 3, 4, 5, 6, 7, 8}}; }
  std::string groupAddressOfPeer(std::string_view peer) override { return "address of " + std::string(peer); }
  std::string replicationStrategy(PeerGroupHandle*) override { return strategy; }
  void setReplicationStrategy(PeerGroupHandle*, std::string_view value) override { strategy = value; }
  void updateHaveBlocks(PeerGroupHandle*, bool add, uint64_t first, uint64_t last) override {
    // The bool is promoted to int, so it prints as 1 or 0.
    log.push_back("have " + std::to_string(add) + " " + std::to_string(first) + "-" + std::to_string(last));
  }
  void updateWantBlocks(PeerGroupHandle*, bool add, uint64_t first, uint64_t last) override {
    log.push_back("want " + std::to_string(add) + " " + std::to_string(first) + "-" + std::to_string(last));
  }
  void writeRequestedBlock(PeerGroupHandle*, int32_t id, std::span<const uint8_t> object) override {
    log.push_back("write " + std::to_string(id) + " " + std::to_string(object.size()));
  }
  void denyRequestedBlock(PeerGroupHandle*, int32_t id) override {
    log.push_back("deny " + std::to_string(id));
  }
  bool addNeighbor(PeerGroupHandle*, std::string_view) override { return true; }
  bool addMemberHint(PeerGroupHandle*, std::string_view) override { return true; }
};

}  // namespace net::connectiontest
