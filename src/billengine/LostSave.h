#pragma once
// A save of the engine's bill whose outcome nobody could tell (its answer lost with the
// connection, the server out of reach or still holding it) is settled before the window does
// anything else: stored, the window shows the saved bill and is no longer editing, or, with
// edits made since, keeps editing them (a save goes on and stores them, another step leaves them
// unsaved; a cancel drops them); not stored, the edits stay for the next save (asked by a save:
// that save goes on and stores them, told as any save, not as one not done). Still unknown: the user has been told, and the action
// ends (SilentAbort). No longer known to the server: the window shows the bill as the server
// holds it, no longer editing, and the action ends so that the user checks it first.
#include "data/UnsettledSave.h"

class TDBOperation;

bool HasUnsettledSave(TDBOperation& engine);
void SettleLostSave(TDBOperation& engine, SettleStep step = SettleStep::Other);
