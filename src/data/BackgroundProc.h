#pragma once
// A long server procedure run on a connection of its own in a worker thread. The window's
// thread meanwhile shows the wait window with the time the run has taken, keeps painting and
// answering, and takes no other command until the run has ended.
#include "data/ServerProc.h"

#include <QString>
#include <QVariantList>
#include <functional>

// Calls the procedure like callProc on a new connection to the same server and account set
// as the shared one, signed in like it; timeoutSeconds > 0 limits the call on the server.
// Never throws: a failure (connection or procedure) answers ok == false with the reason.
ProcResult callProcInBackground(const QString& name, const QVariantList& args, const QString& waitText,
                                int timeoutSeconds = 0);

// The same for any work on that connection (a call inside a transaction of its own, say). False
// with *failure set when the connection could not be opened, signed in or limited; the work did
// not run then.
bool runInBackground(const std::function<void(const QSqlDatabase&)>& work, const QString& waitText,
                     int timeoutSeconds, ProcResult* failure);
