// The texts of the script's group operations and the group layer's values
// they stand for: routing modes of sending to neighbours, replication
// strategies, receive modes, and the send result of the group layer's
// answer. One table each; both directions are read from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace net {

struct RTMFPGroupText {
  std::string_view text;
  int32_t value;
};

inline constexpr RTMFPGroupText kRTMFPRoutingModes[] = {
    {"nextIncreasing", 0}, {"nextDecreasing", 1}, {"allNeighbors", 2}};
inline constexpr RTMFPGroupText kRTMFPReplicationStrategies[] = {{"lowestFirst", 0}, {"rarestFirst", 2}};
inline constexpr RTMFPGroupText kRTMFPReceiveModes[] = {{"exact", 0}, {"nearest", 1}};

// The value of the text in the table, or none.
template <size_t N>
constexpr std::optional<int32_t> rtmfpGroupValue(const RTMFPGroupText (&table)[N], std::string_view text) {
  for (const RTMFPGroupText& row : table) {
    if (row.text == text) return row.value;
  }
  return std::nullopt;
}

// The text of the value in the table, or the fallback.
template <size_t N>
constexpr std::string_view rtmfpGroupText(const RTMFPGroupText (&table)[N], int32_t value,
                                          std::string_view fallback) {
  for (const RTMFPGroupText& row : table) {
    if (row.value == value) return row.text;
  }
  return fallback;
}

// The group layer's answer to a send: 0 and 1 "sent", -1 "no route", any
// other "error".
constexpr std::string_view rtmfpSendResultText(int32_t answer) {
  if (answer == 0 || answer == 1) return "sent";
  return answer == -1 ? "no route" : "error";
}

}  // namespace net
