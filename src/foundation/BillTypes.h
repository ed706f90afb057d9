#pragma once
// Numeric bill types as bills and report rows carry them: their names, and the dispatcher that
// opens a bill's own window on that one bill. The two tables are kept apart as the system has
// them; they disagree on codes 4 and 12.
#include <QString>

class Dataset;

// The name of a bill type; the empty text for a code without name.
QString BillTypeName(int billType);
// Writes the name of the current row's type (CodeField, read as an integer; null reads as 0)
// into NameField. A code without name writes nothing.
void SetBillTypeName(Dataset& rows, const QString& codeField, const QString& nameField);

// The window that shows bills of this type, empty for a code without window.
QString BillTypeWindow(int billType);
// Opens the window of the bill type on the one bill, through the main window and its
// authorisation check (a denied window warns and ends with the silent abort). A code without
// window, or no main window, does nothing.
void OpenBillByType(int billType, const QString& billId);
