// CombinedDisplayHost: one object that plays every display role and wires
// itself into its own DisplayRoles record, for a host whose answers live in
// one class: the display tests' fakes and ListTargetHost, which override
// only what they exercise. Its names come from the player's naming once one
// is set (InstanceNaming), else none, as the inert roles answer.
//
// Invariant: DisplayRoles is its first base, so the collector's owner set
// to the object is the record that playerOfGCObject reads.
#pragma once

#include "player/display/DisplayRoles.h"

namespace player {

class CombinedDisplayHost : public DisplayRoles,
                            public PlayerHost,
                            public TimelineHost,
                            public WorkQueueHost,
                            public TreeHost,
                            public FocusHost,
                            public HitHost,
                            public SurfaceHost,
                            public ContentHost,
                            public TextFieldHost,
                            public ScriptObjectHost,
                            public RenderHost {
 public:
  CombinedDisplayHost() {
    setPlayerRole(this);
    setTimelineRole(this);
    setQueueRole(this);
    setTreeRole(this);
    setFocusRole(this);
    setHitRole(this);
    setSurfaceRole(this);
    setContentRole(this);
    setFieldRole(this);
    setScriptRole(this);
    setRenderRole(this);
  }
  uintptr_t nameAtom(const char* text) override { return naming() ? naming()->makeNameAtom(text) : kNoName; }
};

}  // namespace player
