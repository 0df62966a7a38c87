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

// A comma typed directly between a number and a digit ("0,812"): a
// separator like any other (separates), or an invalid character at the
// comma (refuse), for prompts that read one number. There a decimal comma
// would otherwise give the digits before it and drop the rest, and the
// program would use a number the operator never typed. A comma followed by
// anything else ("0.812," or "0.812, g/kg") still separates.
enum class DecimalComma { separates, refuse };

struct FreeFormRules {
  LeftOutItems left_out = LeftOutItems::keep;
  DecimalComma decimal_comma = DecimalComma::separates;
};

// Reads `items`, starting with a new record and dropping the rest of the
// last record used.
ReadResult free_form_read(RecordSource& source, std::span<const InItem> items,
                          FreeFormRules rules = {});

// The first value of a free-form record as it was typed, without a repeat
// count ("2*1e7" gives "1e7"): to quote a value that was read but that the
// program cannot use.
std::string free_form_value_text(std::string_view record);

}  // namespace qc
