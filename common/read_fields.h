// The reading of records with a layout, field by field in fixed columns.
#pragma once

#include <span>

#include "common/field_edit.h"
#include "common/io_items.h"
#include "common/layout.h"
#include "common/record_source.h"

namespace qc {

// Reads one or more records with `layout` into `items`. On a failure the
// items read before keep their new values; the failing item and those after
// it keep their previous values.
ReadResult read_fields(RecordSource& source, const Layout& layout,
                       std::span<const InItem> items);

}  // namespace qc
