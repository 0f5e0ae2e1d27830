// MeasurePass: the field's device opened for measuring for one scope. Passes
// nest: an inner one shares the outermost, whose leave closes the device,
// on exception exits too.
#pragma once

#include "textfields/EDevice.h"

namespace text {

class MeasurePass {
 public:
  explicit MeasurePass(EDevice* device, const EDrawContext* context = nullptr) : m_device(device) {
    m_device->beginDraw(context);
  }
  ~MeasurePass() { m_device->endDraw(); }
  MeasurePass(const MeasurePass&) = delete;
  MeasurePass& operator=(const MeasurePass&) = delete;

 private:
  EDevice* m_device;
};

}  // namespace text
