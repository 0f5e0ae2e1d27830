// SampleAccessRecord: whether scripts may read the samples of a source's
// sound (the spectrum of the mix), shared by every channel that plays the
// source, so that a change made through one channel holds for all of them.
// The word is an access verdict: 1 granted, 4 denied (the refusal of
// content whose server did not grant access).
//
// Thread rule: the main thread writes the word; anyone may read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace media {

inline constexpr int32_t kSampleAccessGranted = 1;
inline constexpr int32_t kSampleAccessDenied = 4;

class SampleAccessRecord {
 public:
  explicit SampleAccessRecord(std::string url) : m_url(std::move(url)) {}

  // The source the record stands for (empty: a record of its own).
  const std::string& url() const { return m_url; }
  int32_t permission() const { return m_permission.load(std::memory_order_relaxed); }
  bool granted() const { return permission() == kSampleAccessGranted; }
  void setGranted(bool granted) {
    m_permission.store(granted ? kSampleAccessGranted : kSampleAccessDenied, std::memory_order_relaxed);
  }

 private:
  const std::string m_url;
  std::atomic<int32_t> m_permission{kSampleAccessDenied};
};

}  // namespace media
