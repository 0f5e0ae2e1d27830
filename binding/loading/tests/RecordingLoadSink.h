// A load sink that logs what scripts would see of a load, one line an
// event, and whether content is shown; what a test does with the content
// and the stream is its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/loading/LoadLifecycle.h"

namespace velmora::test {

struct RecordingLoadSink : LoadSink {
  void dispatchOpen() override { log.push_back("open"); }
  void dispatchProgress(uint32_t loaded, uint32_t total) override {
    log.push_back("progress " + std::to_string(loaded) + "/" + std::to_string(total));
  }
  void markReady() override { log.push_back("init"); }
  void dispatchHttpStatus(int32_t status) override { log.push_back("httpStatus " + std::to_string(status)); }
  void dispatchComplete() override { log.push_back("complete"); }
  void dispatchIOError(int32_t id) override { log.push_back("ioError " + std::to_string(id)); }
  void dispatchSecurityError(int32_t id, const std::string& a, const std::string& b) override {
    log.push_back("securityError " + std::to_string(id) + " " + a + " " + b);
  }
  void dispatchUnload() override { log.push_back("unload"); }
  bool hasContent() override { return content; }

  std::vector<std::string> log;
  bool content = false;
};

}  // namespace velmora::test
