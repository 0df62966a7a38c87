// The composing of records with a layout: the records of one write
// operation, before they go to their destination (the runtime's part).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/io_items.h"
#include "common/layout.h"

namespace qc {

// Composes the records of one write operation. Records are returned in order;
// every record but the last was ended by "/" or by reversion. A record holds
// its columns from column 1, trailing blanks written by fields included.
std::vector<std::string> compose(const Layout& layout,
                                 std::span<const OutItem> items);
// The same into `records`, whose strings are written over: a caller that
// keeps them from one operation to the next composes without allocating.
void compose(const Layout& layout, std::span<const OutItem> items,
             std::vector<std::string>& records);

// Writing into a text variable: the first composed record, from its first
// character, cut or blank-padded to `length`.
std::string compose_text(const Layout& layout, std::span<const OutItem> items,
                         std::size_t length);

// Whether `value`, written with the one-field layout `field`, stands as a
// number that a read takes back: finite, and not the asterisks of a value
// too wide for the field.
bool fits_field(const Layout& field, double value);

}  // namespace qc
