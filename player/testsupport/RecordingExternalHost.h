// RecordingExternalHost: a host page for the tests of the external bridge.
// It keeps every script, request and registered name that reaches it, in
// order, and answers each evaluation and invocation with the text a test
// sets (nothing unless set).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/core/ExternalCallbacks.h"

namespace player::test {

struct RecordingExternalHost : ExternalHost {
  explicit RecordingExternalHost(std::optional<std::string> evaluateAnswer = std::nullopt,
                                 std::optional<std::string> invokeAnswer = std::nullopt)
      : evaluateAnswer(std::move(evaluateAnswer)), invokeAnswer(std::move(invokeAnswer)) {}

  std::optional<std::string> evaluateScript(std::string_view script) override {
    evaluated.emplace_back(script);
    return evaluateAnswer;
  }
  std::optional<std::string> invoke(std::string_view request) override {
    invoked.emplace_back(request);
    return invokeAnswer;
  }
  void registerCallback(std::string_view name) override { registered.emplace_back(name); }

  std::optional<std::string> evaluateAnswer, invokeAnswer;
  std::vector<std::string> evaluated, invoked, registered;
};

}  // namespace player::test
