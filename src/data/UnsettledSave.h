#pragma once
// A save whose outcome nobody could tell yet: its connection broke after its COMMIT was sent
// (the answer lost) and the server stayed out of reach, or still held the save. TAccessDB
// keeps its mark; the window settles it before it does anything else with its datasets
// (another action, its closing).
#include "data/Dataset.h"

#include <QSqlDatabase>
#include <vector>

class TAccessDB;

// Forgotten: the server no longer keeps the save's mark (dropped after a week, or after the
// operator's many later saves); it may be stored, and nobody can tell any more.
enum class SaveOutcome { Stored, NotStored, Unknown, Forgotten };

bool HasUnsettledSave(const TAccessDB& access);
// Asks the server on db (regained first when lost) how that save ended and tells the user.
// Stored: the datasets' pending edits are posted, become the saved state and their rows are
// read again. Not stored: the edits stay, for the next save (asked by that save itself,
// beforeSave: not told apart, the save that follows stores them and is told as usual).
// Unknown: the user is told so again and the save stays unsettled. Forgotten: the edits are
// dropped and the rows read again as the server holds them (sent once more, they might be
// stored twice), and the user is told to check them.
SaveOutcome SettleUnsettledSave(TAccessDB& access, const std::vector<Dataset*>& sets, const QSqlDatabase& db,
                                bool beforeSave = false);
// The same with the datasets that save wrote, on their connection; a delete found done reads
// them again whole.
SaveOutcome SettleUnsettledSave(TAccessDB& access, bool beforeSave = false);
