#pragma once
// Field and editor descriptions of the bill windows, written as compact tables: a window lists
// its fields and head editors instead of building them line by line.
#include "data/Dataset.h"

#include <initializer_list>

// One field of a bill dataset. A data field (a column of the query) gets its display
// properties; a calculated field is added.
struct BillField
{
    // ZeroShownEmpty: the ledgers' number format, a zero shows as an empty cell
    enum Flag { Data = 0, Calc = 1, Hidden = 2, ReadOnly = 4, ZeroShownEmpty = 8 };

    const char* name;
    const char* label = nullptr;
    Field::Type type = Field::Unknown;
    int flags = Data;
    int decimals = -1;
    int width = 0;
};

// Defines the described fields that the dataset does not have yet: what a window defined before
// (its own calculated or data field of that name) is kept.
void defineBillFields(Dataset& ds, std::initializer_list<BillField> fields);

// One editor of a bill head: its component name, the caption before it, the field it edits.
struct HeadEditor
{
    enum Kind {
        Edit,       // text box
        ReadOnly,   // text box that only shows
        Date,       // date picker
        ComboDlg,   // name box with a dialog button (the window opens the dialog)
        Memo,       // text box over the whole row
        Label,      // the value as a label
        CheckBox,   // a check box captioned with the caption (a 0/1 field)
        Choice,     // drop-down list; the window fills it and binds it (FieldLink::bindLookup)
    };

    const char* name;
    const char* caption;
    const char* field;
    Kind kind = Edit;
};
