// The shipped format record: the published VP6 format's fixed tables, as
// generated from vp6-format-tables.txt at build time.
#include "media/video/vp6/Vp6FormatTables.h"

namespace media::vp6 {

namespace {

#include "media/video/vp6/Vp6FormatTablesData.inc"

}  // namespace

const Vp6FormatTables& shippedVp6FormatTables() { return kPublishedTables; }

}  // namespace media::vp6
