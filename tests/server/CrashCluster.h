#pragma once
// A cluster of a crash test's own, copied from the run's cluster (a crash ends every session
// of a cluster, and the run's cluster is shared by every test).
#include "ServerFixture.h"

#include <QFile>

namespace kvtest {

// Runs a script with the cluster routines of scripts/lib/pg.sh, the cluster's folder in $d and
// the run's cluster's in $r.
inline Run onCluster(const QString& dir, const QString& script)
{
    return run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$1/scripts/lib/pg.sh\" && d=$2 r=$3 && ") + script,
                                        QStringLiteral("cluster"), QStringLiteral(KV_SOURCE_DIR), dir, TestDatabase::socketDir()});
}

// Started as a store's server runs (a commit is answered once its log is written), except that
// nothing is flushed to disk: a crash of the server's processes loses what they held in memory,
// never what the system has, and recovery then skips syncing every file.
inline QString crashClusterStart()
{
    return QStringLiteral("pg_cluster_start \"$d\" '' '-c fsync=off'");
}

// The server stopped at once and started again, as after a crash.
inline QString crashClusterRestartNow()
{
    return QStringLiteral("pg_as_owner \"$(pg_bindir)/pg_ctl\" -D \"$d/data\" -l \"$d/server.log\" -m immediate -w -t 60 restart >/dev/null");
}

// Copies the run's cluster with its account-set templates into dir/pg (dir: a folder the test
// made) and starts it; the cluster's folder. The copy's replication stream can be cut while
// other tests of the run work on the same cluster (it then removes what it copied); a second
// and third try copy afresh.
inline QString copyRunCluster(const QString& dir, Run& r)
{
    // the cluster's system user (postgres when we are root) must reach its folder in here
    QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeGroup | QFile::ExeOther);
    const QString pg = dir + QStringLiteral("/pg");
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = onCluster(pg, QStringLiteral("mkdir -p \"$d\" && chmod 700 \"$d\" && { [ \"$(id -u)\" -ne 0 ] || chown postgres: \"$d\"; } && "
                                         "pg_as_owner \"$(pg_bindir)/pg_basebackup\" -h \"$r\" -U postgres -D \"$d/data\" "
                                         "-X stream --checkpoint=fast --no-sync && ")
                                  + crashClusterStart());
        if (r.code == 0 || !r.output.contains(QLatin1String("pg_basebackup: error")))
            break;
    }
    return pg;
}

} // namespace kvtest
