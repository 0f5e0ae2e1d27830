// The session's side of transmission control: the time-critical timers and
// the endpoint's counts they keep, the retransmission timer with its limit,
// the delayed acknowledgement, and asking the interface to let the session
// send. The arithmetic is TransmissionControl's.
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/SessionFlows.h"

namespace RTMFP {

TransmissionControl::Traffic Session::traffic() const {
  TransmissionControl::Traffic traffic;
  traffic.mayGrowQuickly = mayGrowQuickly();
  // The timer doubles as the flag: it exists while time-critical data was sent within about the
  // last kTimeCriticalWindow.
  traffic.sendingTimeCritical = m_timeCriticalSentTimer != nullptr;
  return traffic;
}

// --- Time-critical bookkeeping.

void Session::noteTimeCriticalReceived(uint32_t now) {
  const uint8_t flags = instance()->receivedFlags();
  if (flags & kFlagTimeCritical) {
    m_lastTimeCriticalReceived = now;
    if (!m_timeCriticalReceivedTimer) {
      m_timeCriticalReceivedTimer = startTimer(kTimeCriticalWindow, 0, onTimeCriticalReceivedTimer);
      // Counted once per running timer, not per packet, and only if the timer started, because
      // onTimeCriticalReceivedTimer is what takes the count back.
      if (m_timeCriticalReceivedTimer) instance()->countTimeCriticalReceivers(1);
    }
  }
  if (flags & kFlagTimeCriticalReverse) {
    m_lastTimeCriticalReverseReceived = now;
  } else if (RTMFPUtil::timeBefore(m_lastTimeCriticalReverseReceived, now - 2 * kTimeCriticalWindow)) {
    // Drags an old stamp along at two windows behind now. Times are 32 bits and wrap, so a stamp
    // left alone long enough would seem to lie in the future and mayGrowQuickly would answer
    // false.
    m_lastTimeCriticalReverseReceived = now - 2 * kTimeCriticalWindow;
  }
}

void Session::noteTimeCriticalSent(uint32_t now) {
  m_lastTimeCriticalSent = now;
  // While the timer runs, the new stamp alone extends the period; the callback reads it when it
  // fires.
  if (m_timeCriticalSentTimer) return;
  m_timeCriticalSentTimer = startTimer(kTimeCriticalWindow, 0, onTimeCriticalSentTimer);
  if (m_timeCriticalSentTimer) instance()->countTimeCriticalSenders(1);
}

void Session::onTimeCriticalReceivedTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now,
                                          RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  const uint32_t until = self->m_lastTimeCriticalReceived + kTimeCriticalWindow;
  // Traffic went on since the timer was set, so it waits for the rest. With a window W and packets
  // at 0 and W/2, it fires at W, moves to 3W/2 and ends there.
  if (RTMFPUtil::timeBefore(now, until)) {
    timer->setFireTime(until);
    return;
  }
  self->instance()->countTimeCriticalReceivers(-1);
  self->m_timeCriticalReceivedTimer = nullptr;
}

void Session::onTimeCriticalSentTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now,
                                      RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  const uint32_t until = self->m_lastTimeCriticalSent + kTimeCriticalWindow;
  if (RTMFPUtil::timeBefore(now, until)) {
    timer->setFireTime(until);
    return;
  }
  self->instance()->countTimeCriticalSenders(-1);
  self->m_timeCriticalSentTimer = nullptr;
}

// True when no reverse time-critical flag came within the last window and neither this session nor
// another one of the endpoint is sending time-critical data.
bool Session::mayGrowQuickly() const {
  const uint32_t now = instance()->now();
  return !RTMFPUtil::timeBefore(now, m_lastTimeCriticalReverseReceived + kTimeCriticalWindow) &&
         !m_timeCriticalSentTimer && instance()->timeCriticalSenders() == 0;
}

// --- Acknowledgements received and the retransmission timer.

void Session::onAcknowledgementsProcessed(uint64_t highestSerial, uint32_t flightBefore) {
  m_control.noteAcknowledgementsReceived();
  m_keepaliveOutstanding = false;
  m_control.afterAcknowledgements(highestSerial, flightBefore, traffic());
  scheduleAllPriorities();
  armRetransmitTimer();
  // Cleared after arming, since armRetransmitTimer may have set it. The next arming then starts a
  // new silent period from its own time.
  m_unacknowledged = false;
}

// Moves the timer itself only for an earlier deadline. If it is set for 1000 and the new deadline
// is 1400, just the stored time changes; the timer fires at 1000, sees 1400 and moves itself
// there.
void Session::armRetransmitTimer() {
  const uint32_t now = instance()->now();
  const uint32_t fireTime = now + m_control.effectiveRto();
  if (!m_retransmitTimer) {
    m_retransmitTimer = startTimer(m_control.effectiveRto(), 0, onRetransmitTimer);
    m_retransmitFireTime = fireTime;
  } else if (RTMFPUtil::timeBefore(fireTime, m_retransmitFireTime)) {
    m_retransmitFireTime = fireTime;
    m_retransmitTimer->setFireTime(fireTime);
  } else {
    // A later arming moves the deadline; the timer re-arms itself for it.
    m_retransmitFireTime = fireTime;
  }
  if (!m_unacknowledged) {
    // Marks where the silence began. Later armings leave it alone, so repeated timeouts add up
    // towards m_retransmissionLimit until an acknowledgement is processed.
    m_unacknowledged = true;
    m_unacknowledgedSince = now;
  }
}

void Session::onRetransmitTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  // A timer that is no longer the session's must not touch the state of its successor.
  if (self->m_retransmitTimer != timer) return;
  if (self->m_state != kOpen) {
    self->m_retransmitTimer = nullptr;
    return;
  }
  // Tested before the deadline check, so a deadline that keeps moving later cannot put off the
  // limit.
  if (self->m_unacknowledged &&
      !RTMFPUtil::timeBefore(now, self->m_unacknowledgedSince + self->m_retransmissionLimit)) {
    self->m_retransmitTimer = nullptr;
    self->close(kCloseOrderly);
    return;
  }
  if (RTMFPUtil::timeBefore(now, self->m_retransmitFireTime)) {
    timer->setFireTime(self->m_retransmitFireTime);
    return;
  }
  // Cleared before the calls below, so that an arming made by them starts a new timer instead of
  // adjusting this finished one.
  self->m_retransmitTimer = nullptr;
  self->m_control.onRetransmitTimeout();
  self->scheduleAllPriorities();
  // A ping has no flow data behind it to be sent again, so it is repeated here and the timer armed
  // for it.
  if (self->m_keepaliveOutstanding && self->m_state == kOpen) {
    self->sendChunk(kChunkPing, nullptr, 0);
    self->armRetransmitTimer();
  }
}

// --- Scheduling.

void Session::scheduleTransmit(int32_t priority) { instance()->scheduleSend(this, priority, m_interfaceId); }

bool Session::scheduleAllPriorities() {
  // The flows keep their queues; each priority is asked once and
  // a priority with nothing to send answers 0.
  if (!m_flows) return true;
  // Goes from priority 7 down to 0 and stops at the first refusal.
  for (int32_t priority = 7; priority >= 0; --priority) {
    if (!instance()->scheduleSend(this, priority, m_interfaceId)) return false;
  }
  return true;
}

bool Session::requestTransmit(int32_t priority) {
  // A full window is not a failure: true is returned without asking the interface.
  if (!m_control.windowHasRoom()) return true;
  return instance()->scheduleSend(this, priority, m_interfaceId);
}

void Session::scheduleAck(bool acknowledgeNow) {
  if (acknowledgeNow) m_acknowledgeNow = true;
  if (!m_flows || !m_flows->owesAcknowledgement(this)) return;
  if (m_acknowledgeNow) {
    scheduleTransmit(3);
    return;
  }
  if (m_delayedAckTimer) return;
  // One less than now, so the deadline has passed when the timer first fires. With a delay D and a
  // start at 1000, the timer is due at 1000 + D and the deadline is 999 + D.
  m_ackReferenceTime = instance()->now() - 1;
  m_delayedAckTimer = startTimer(kDelayedAcknowledgement, 0, onDelayedAckTimer);
}

void Session::onDelayedAckTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  const uint32_t due = self->m_ackReferenceTime + kDelayedAcknowledgement;
  // writeAcks moved the reference time after the timer was started, so the delay is counted from
  // that write.
  if (RTMFPUtil::timeBefore(now, due)) {
    timer->setFireTime(due);
    return;
  }
  self->m_delayedAckTimer = nullptr;
  if (self->m_flows && self->m_flows->owesAcknowledgement(self)) self->scheduleAck(true);
}

bool Session::writeAcks() {
  if (!m_flows) return false;
  const uint32_t now = instance()->now();
  const bool wrote = m_flows->writeAcknowledgements(this, now);
  // Pushes a pending delayed acknowledgement back, since one has just had its chance to go out.
  m_ackReferenceTime = now;
  return wrote;
}

}  // namespace RTMFP
