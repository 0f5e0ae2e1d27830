// The endpoint's timer list: its clock and its deadline reports.
#include "net/p2p/transport/InstanceTimerList.h"

#include "net/p2p/transport/Instance.h"

namespace RTMFP {

uint32_t InstanceTimerList::now() { return m_instance->now(); }

void InstanceTimerList::timersChanged() { m_instance->timersChanged(); }

}  // namespace RTMFP
