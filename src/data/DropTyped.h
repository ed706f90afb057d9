#pragma once
// Drops what the editors on a dataset hold and have not handed over (a grid's open cell, a
// bound editor's text, refused or not): for a cancel, or a delete of the row, which must not
// ask for the text to be mended first.
class Dataset;

void DropTyped(const Dataset& ds);
