// The dump natives of TextBlock and TextLine: the line dump of the layout
// core (text/engine/lines/LineDump.h) under an XML declaration, as a
// String. The block's dump holds its lines from the first while they are
// valid; a line's dump is null unless the line is valid.
#pragma once

#include "vm/core/strings/String.h"

namespace velmora {

class PlayerToplevel;
class TextLineObject;

// The dump text of first alone (wholeBlock false; null unless it is valid)
// or of the valid lines from first in a block element (first may be null).
String* dumpTextLines(PlayerToplevel* toplevel, TextLineObject* first, bool wholeBlock);

}  // namespace velmora
