// What the endpoint needs of its groups controller, which lives in the group
// layer above the transport: the controller is made on first use through a
// maker the endpoint's owner installs, started once, asked to open groups,
// and told to close them all when the endpoint closes. Incoming flows whose
// metadata names a group type get the controller's flow adapter as their API
// adapter.
//
// Invariant: the endpoint holds at most one controller and one reference to
// it; a controller whose start failed has closed its groups and is dropped.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"

namespace RTMFP {

class IAPIAdapter;
class Instance;

class IGroupsController : public RTMFPUtil::Object {
 public:
  virtual bool start() = 0;
  // The new group (borrowed: the controller holds it), or null.
  virtual RTMFPUtil::Object* openGroup(RTMFPUtil::Data* groupId, RTMFPUtil::Data* authorizationKey,
                                       void* groupAdapter, void* owner) = 0;
  virtual void closeAll() = 0;
  // The adapter that hears every group flow's events.
  virtual IAPIAdapter* flowAdapter() = 0;
};

class IGroupsControllerMaker {
 public:
  virtual ~IGroupsControllerMaker() = default;
  // A new controller for the endpoint with one reference for the caller, or
  // null.
  virtual IGroupsController* makeGroupsController(Instance* instance) = 0;
};

}  // namespace RTMFP
