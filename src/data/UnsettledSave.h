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
// The step that settles: a save stores the edits made since a lost save found stored, a cancel
// drops them, any other step keeps them unsaved.
enum class SettleStep { Other, Save, Cancel };
// Asks the server on db (regained first when lost) how that save ended and tells the user.
// Stored: what that save sent becomes the saved state. Edits made since stay pending (told:
// saved now by a save, kept unsaved by another step) or, for a cancel or when there are none,
// the rows are read again as the server holds them. Not stored: the edits stay, for the next
// save (asked by that save itself: not told apart, the save that follows stores them and is
// told as usual); a cancel drops them, and says so. Unknown: the user is told so again and the save stays unsettled.
// Forgotten: the edits are dropped and the rows read again as the server holds them (sent once
// more, they might be stored twice), and the user is told to check them.
SaveOutcome SettleUnsettledSave(TAccessDB& access, const std::vector<Dataset*>& sets, const QSqlDatabase& db,
                                SettleStep step = SettleStep::Other);
// The same with the datasets that save wrote, on their connection; a delete found done reads
// them again whole.
SaveOutcome SettleUnsettledSave(TAccessDB& access, SettleStep step = SettleStep::Other);
// Edits or pending changes in any of sets (left after a settling, say).
bool HasChangesLeft(const std::vector<Dataset*>& sets);

namespace LostAnswer {
// Settled before a step other than a save: done, and the edits made since stay in the window,
// unsaved.
QString doneEarlierEditsKept(ChangeWords w);
} // namespace LostAnswer
