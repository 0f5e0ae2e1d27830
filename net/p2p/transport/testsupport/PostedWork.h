// The work an endpoint posts to its test platform adapter, held until the
// adapter's loop hands it back: each item keeps one reference while queued.
// A round runs only what was queued before it began, so work posted by work
// waits for the next round, as it would on a real platform.
#pragma once

#include <cstdint>
#include <deque>

#include "net/p2p/transport/Instance.h"

namespace RTMFP::test {

class PostedWork {
 public:
  PostedWork() = default;
  PostedWork(const PostedWork&) = delete;
  PostedWork& operator=(const PostedWork&) = delete;
  ~PostedWork() { clear(); }

  void post(int32_t kind, RTMFPUtil::Object* item) {
    m_work.push_back({kind, RTMFPUtil::retainObject(item)});
  }
  bool empty() const { return m_work.empty(); }
  // One round on the endpoint; false when nothing was waiting.
  bool runRound(Instance* instance) {
    bool ran = false;
    for (size_t count = m_work.size(); count && !m_work.empty() && instance; --count) {
      const Work work = m_work.front();
      m_work.pop_front();
      instance->doWork(work.kind, work.item);
      RTMFPUtil::releaseObject(work.item);
      ran = true;
    }
    return ran;
  }
  void clear() {
    for (Work& work : m_work) RTMFPUtil::releaseObject(work.item);
    m_work.clear();
  }

 private:
  struct Work {
    int32_t kind;
    RTMFPUtil::Object* item;
  };
  std::deque<Work> m_work;
};

}  // namespace RTMFP::test
