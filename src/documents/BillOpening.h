#pragma once
// How a bill window of a kind opens its datasets: on the one bill it was created for, else on its
// list (every bill of the table, or the current stock period on), read in pages; lines and fee
// lines joined by BILLID.
#include "documents/BillKinds.h"

class Dataset;
class TDBOperation;

// The engine's tables, number prefix and stock direction from the kind's row.
void SetEngineFromKind(TDBOperation& engine, const BillKind& kind);

// Sets the queries and update tables of the head (and the lines and fee lines, when given) and
// opens them; the lines by the window's own statement when it gives one (by :billid).
void OpenBillDatasets(const BillKind& kind, const QString& openBillId, Dataset* head, Dataset* lines, Dataset* fees = nullptr,
                      const QString& linesSql = {});
