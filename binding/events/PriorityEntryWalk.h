// The listener walks' order over one phase of a dispatcher's tables: by
// falling priority, each next entry found again after the calls before, so
// an entry a listener inserts or removes never shifts the walk.
#pragma once

#include <cstdint>

#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/ListenerRegistry.h"

namespace velmora {

class PriorityEntryWalk {
 public:
  PriorityEntryWalk(EventDispatcherObject* dispatcher, bool capture)
      : m_dispatcher(dispatcher), m_capture(capture) {}

  // The highest entry below the last one's priority (the highest of all at
  // first); null at the end or once the dispatcher's tables are gone.
  ListenerPriorityEntry* next() {
    EventListenerTables* tables = m_dispatcher->tables();
    if (!tables) return nullptr;
    ListenerPhaseList& phase = tables->phase(m_capture);
    for (uint32_t i = phase.length(); i-- > 0;) {
      if (m_first || phase[i]->priority() < m_below) {
        m_first = false;
        m_below = phase[i]->priority();
        return phase[i];
      }
    }
    return nullptr;
  }

 private:
  EventDispatcherObject* m_dispatcher;
  bool m_capture;
  bool m_first = true;
  int32_t m_below = 0;
};

}  // namespace velmora
