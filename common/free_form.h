// Free-form (list-directed) reading: values separated by blanks, tabs,
// commas or record ends, with null values, repeat counts and a slash that
// ends the read.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/field_edit.h"
#include "common/io_items.h"
#include "common/record_source.h"

namespace qc {

// What a null value, or a slash before the last item, does to the items it
// leaves without a value of their own: they keep what they held (keep), or
// the read fails with an invalid character at that comma, slash or repeat
// star (refuse), for reads whose items must all come from the values read.
enum class LeftOutItems { keep, refuse };

// Reads `items`, starting with a new record and dropping the rest of the
// last record used.
ReadResult free_form_read(RecordSource& source, std::span<const InItem> items,
                          LeftOutItems left_out = LeftOutItems::keep);

// The first value of a free-form record as it was typed, without a repeat
// count ("2*1e7" gives "1e7"): to quote a value that was read but that the
// program cannot use.
std::string free_form_value_text(std::string_view record);

}  // namespace qc
