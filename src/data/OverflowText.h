#pragma once
// Chinese for a write the server refused because a value is more than its column holds
// (numeric field overflow 22003, value too long 22001). The server's message names no column,
// so the datasets' rows are held against the limits of their fields' columns, and the field is
// named by the caption users see, with the column's limit.
#include "data/Dataset.h"

#include <vector>

namespace OverflowText {

// Whether the server's SQLSTATE is one of the two.
bool isOverflow(const QString& sqlState);

// For a save of the datasets' pending rows: the first value that its column cannot hold, its
// field, its line (on lines) and the column's limit; without one to name, what the server's
// text says of the limit.
QString forSave(const std::vector<Dataset*>& sets, const QString& serverText);

// For posting the bill whose head, lines and fee lines the datasets hold: the server sums and
// derives values from the bill's, so the field named is the bill's field of the column type
// the server's text gives whose value is largest.
QString forPost(const std::vector<Dataset*>& sets, const QString& serverText);

// The caption users see for a field of the dataset: the label of an editor bound to it, the
// title of a grid's column showing it, else its display label.
QString captionOf(const Dataset& ds, const Field& f);

} // namespace OverflowText
