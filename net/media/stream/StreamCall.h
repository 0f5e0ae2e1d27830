// A stream call as the stream's play, publish and play2 transitions read
// it (StreamTransitions.cpp): the script side's arguments behind
// StreamCallArguments (0 the receiver, 1 the command's name, 2 the
// responder or null, 3 on the command's parameters; times in
// milliseconds), and what the call became: sent to the server as it is,
// done here (with an answer or none), or rewritten into "play" with new
// parameters, which the script side dispatches again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/media/connection/CommandValues.h"

namespace net {

class StreamCallArguments : public CommandValues {
 public:
  // Stores a number property on an object argument (the play options'
  // "offset").
  virtual void setNumberProperty(int32_t index, std::string_view name, double value) = 0;
};

// A parameter of a rewritten call.
struct StreamCallValue {
  enum Kind : uint8_t { kUndefined, kBoolean, kNumber, kText };
  Kind kind = kUndefined;
  bool boolean = false;
  double number = 0;
  std::string text;

  static StreamCallValue ofText(std::string text) { return {kText, false, 0, std::move(text)}; }
  static StreamCallValue ofNumber(double number) { return {kNumber, false, number, {}}; }
  static StreamCallValue ofBoolean(bool boolean) { return {kBoolean, boolean, 0, {}}; }
};

struct StreamCallOutcome {
  enum Kind : uint8_t { kToServer, kDone, kRewritten };
  Kind kind = kToServer;
  // The call's answer, when it has one.
  std::optional<bool> result;
  // The rewritten "play"'s parameters, from index 3.
  std::vector<StreamCallValue> parameters;

  static StreamCallOutcome done() { return {kDone, std::nullopt, {}}; }
  static StreamCallOutcome answered(bool result) { return {kDone, result, {}}; }
  static StreamCallOutcome play(std::vector<StreamCallValue> parameters) {
    return {kRewritten, std::nullopt, std::move(parameters)};
  }
};

}  // namespace net
