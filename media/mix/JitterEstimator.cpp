// The jitter windows and the weighted target.
#include "media/mix/JitterEstimator.h"

#include <algorithm>
#include <limits>

namespace media {

JitterEstimator::JitterEstimator(int32_t windowMs, int32_t minimumMs, int32_t maximumMs)
    : m_windowMs(windowMs), m_minimum(minimumMs), m_maximum(maximumMs) {
  for (Window& window : m_windows) clear(window);
}

void JitterEstimator::clear(Window& window) {
  window.first = std::numeric_limits<double>::infinity();
  window.latest = 0;
  window.carried = 0;
}

void JitterEstimator::record(uint32_t nowMs, uint32_t timestampMs, int32_t durationMs) {
  const double offset = double(nowMs) - double(timestampMs) + 4294967295.0;
  Window& window = m_windows[m_index];
  if (window.first == std::numeric_limits<double>::infinity()) {
    window.first = offset;
    window.latest = offset;
  } else {
    window.latest = std::max(window.latest, offset);
    if (window.latest - window.first + window.carried > 2147483647.0) clear(window);
  }
  m_mediaMs += durationMs;
  if (m_mediaMs > m_windowMs) {
    m_index = (m_index + 1) % kWindows;
    clear(m_windows[m_index]);
    m_mediaMs = 0;
  }
}

void JitterEstimator::closeWindow() {
  Window& window = m_windows[m_index];
  if (window.first != std::numeric_limits<double>::infinity()) window.carried += window.latest - window.first;
  window.first = std::numeric_limits<double>::infinity();
  window.latest = 0;
}

void JitterEstimator::resetWindow() {
  clear(m_windows[m_index]);
  m_mediaMs = 0;
}

int32_t JitterEstimator::target() const {
  double weighted = 0;
  double weights = 0;
  double previous = 0, weight = 1;
  // Oldest first: the window after the current one, round to the one before.
  for (int32_t k = 1; k < kWindows; ++k) {
    const Window& window = m_windows[(m_index + k) % kWindows];
    const double spread = window.first == std::numeric_limits<double>::infinity()
                              ? m_minimum
                              : std::max<double>(m_minimum, window.latest - window.first + window.carried);
    weighted += weight * spread;
    weights += weight;
    const double next = k == 1 ? 2 : previous + weight;
    previous = weight;
    weight = next;
  }
  const double mean = std::max<double>(m_minimum, weighted / weights);
  return std::min<int32_t>(m_maximum, int32_t(std::min(mean, 2147483647.0)));
}

}  // namespace media
