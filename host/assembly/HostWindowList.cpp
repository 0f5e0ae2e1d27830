// A further window's display list and its view. See HostWindowList.h.
#include "host/assembly/HostWindowList.h"

#include "base/Check.h"
#include "render/raster/PixelFormats.h"

namespace host {

// Siblings are walked in the loop and only children recurse, so the call depth follows the nesting
// of the tree, not its width. A null object ends the walk at once.
void freeTreeEdges(player::SObject* object) {
  for (; object; object = object->nextSibling()) {
    object->freeEdges();
    if (object->kind() == player::kEditTextCharacter) object->freeRenderData();
    freeTreeEdges(object->firstChild());
  }
}

HostWindowList::HostWindowList(std::unique_ptr<player::DisplayList> list, CorePlayer& player,
                               player::SecurityContext* owner, coreplayer::ViewPlayer* viewPlayer,
                               int32_t width, int32_t height, WindowFrameSinks* sinks)
    : m_list(std::move(list)), m_input(player), m_sinks(sinks) {
  // The driver may return null here; frames are then only recorded, as when there are no sinks.
  if (m_sinks) m_driverSink = m_sinks->openWindowSink(width, height);
  m_stageView = std::make_unique<ZVStageView>(nullptr, this);
  m_stageView->setContentSize(float(width), float(height));
  m_stageView->setBounds(float(width), float(height));
  m_view = std::make_unique<coreplayer::View>(viewPlayer, m_list.get());
  m_input.setInputList(m_list.get(), owner);
  m_view->setInput(&m_input);
  m_view->setViewClient(std::make_unique<ZVViewClient>(m_view.get(), m_stageView.get(),
                                                       static_cast<StageLayout*>(this), nullptr,
                                                       render::kFormat32Premultiplied));
  // Made now, as the main view's is, so the first frame draws the whole
  // stage into it.
  m_view->ensureDisplayContext(false);
  PLUMO_CHECK(m_view->displayContext());
}

HostWindowList::~HostWindowList() {
  // The view goes first by hand: m_input is declared after m_view, so the members' own reverse
  // order would destroy the input while the view still held its pointer.
  m_view.reset();
  if (m_sinks && m_driverSink) m_sinks->closeWindowSink(m_driverSink);
  m_stageView.reset();
  // The walk starts from the list's root, so it has to run before the list is reset.
  freeTreeEdges(m_list->root());
  m_list.reset();
}

void HostWindowList::presentFrame(render::Canvas& canvas, const player::SRECT* dirty, int32_t count) {
  // Only the address is kept, so lastFrame() is good only as long as the canvas itself lives.
  m_lastFrame = &canvas;
  ++m_frameCount;
  if (m_driverSink) m_driverSink->presentFrame(canvas, dirty, count);
}

}  // namespace host
