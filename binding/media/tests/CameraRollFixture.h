// The player core CameraRoll's tests run on, with operations a test
// chooses (they make the media manager): BitmapData objects over memory
// canvases, CameraRoll objects whose events are recorded as "complete" or
// "error:<errorID>", the private natives called as the script calls them,
// and the drain of the player's message queue.
#pragma once

#include <string>
#include <vector>

#include "binding/display/BitmapDataClasses.h"
#include "binding/display/tests/MemoryRasterPlayer.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/media/CameraRollClasses.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "player/runtime/ZVGlobals.h"

namespace velmora::test {

template <class Operations>
class CameraRollTestWith : public EventTestWith<Operations> {
 protected:
  CameraRollClass* rollClass() {
    return static_cast<CameraRollClass*>(this->top->getClassById(abc::player::cls::CameraRoll));
  }
  // A pinned BitmapData of the size filled with the colour.
  BitmapDataObject* bitmap(int32_t width, int32_t height, uint32_t fill) {
    auto* cls = static_cast<BitmapDataClass*>(this->top->getClassById(abc::player::cls::BitmapData));
    cls->setRasterPlayer(&raster);
    auto* b = static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    b->constructPixels(width, height, true, fill);
    return this->pin(b);
  }
  // A CameraRoll whose outcomes land in events; not pinned, so a test can
  // show that a pending save keeps it.
  CameraRollObject* roll() {
    auto* made = static_cast<CameraRollObject*>(this->top->constructWithSignature(rollClass()));
    ScriptObject* record = this->listener([this](EventObject* event) {
      const std::string type =
          text(atomToString(this->core, this->top->getPublicProperty(event->asAtom(), "type")));
      if (type != "error") {
        events.push_back(type);
        return;
      }
      const Atom id = this->top->getPublicProperty(event->asAtom(), "errorID");
      events.push_back("error:" + text(atomToString(this->core, id)));
    });
    for (const char* type : {"complete", "error"})
      made->addEventListener(this->str(type), record->asAtom(), false, 0, false);
    return made;
  }
  bool supported() {
    return this->top->getPublicProperty(rollClass()->asAtom(), "supportsAddBitmapData") == kTrueAtom;
  }
  void serviceMessages() {
    ASSERT_NE(this->globals.messageQueue(), nullptr);
    this->globals.messageQueue()->processMessages(player::ServiceASyncOnMainThread::kBudgetMilliseconds);
  }

  MemoryRasterPlayer raster;
  std::vector<std::string> events;
};

}  // namespace velmora::test
