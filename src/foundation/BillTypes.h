#pragma once
// Numeric bill types as bills and report rows carry them: their names, and the dispatcher that
// opens a bill's own window on that one bill. Both are filled at start-up from the bill-kind
// table of the documents (the foundation does not know the bill windows); the names and the
// windows are two maps that need not agree (codes 4 and 12 differ in meaning).
#include <QString>

class Dataset;

// The name the type shows; a later name for the same code replaces the earlier one.
void RegisterBillTypeName(int billType, const QString& name);
// A window that opens bills of the type, with the master table its bills are kept in. Several
// windows may open one type; the dispatcher then asks which master table holds the bill.
void RegisterBillTypeWindow(int billType, const QString& window, const QString& masterTable);
// Forgets every name and window (tests).
void ClearBillTypes();

// The name of a bill type; the empty text for a code without name.
QString BillTypeName(int billType);
// Writes the name of the current row's type (CodeField, read as an integer; null reads as 0)
// into NameField. A code without name writes nothing.
void SetBillTypeName(Dataset& rows, const QString& codeField, const QString& nameField);

// The first window registered for the type, empty for a code without window.
QString BillTypeWindow(int billType);
// The window of the type that keeps this bill: the only one, or among several the one whose
// master table holds the bill id (the first when none does). Empty for a code without window.
QString BillTypeWindowFor(int billType, const QString& billId);
// Opens the window of the bill type on the one bill, through the main window and its
// authorisation check (a denied window warns and ends with the silent abort). A code without
// window, or no main window, does nothing.
void OpenBillByType(int billType, const QString& billId);
// Opens the bill in the window registered for its master table (any case), for rows that name
// the table they came from; a table without window does nothing.
void OpenBillOfTable(const QString& masterTable, const QString& billId);
