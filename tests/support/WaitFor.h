#pragma once
// Waiting in tests without a clock: a test waits for what it waits for, however busy the
// machine, and CTest's time-out stops one that never gets there. A limit of its own would fail
// a sound test on a loaded machine.
#include "support/TestDatabase.h"

#include <QTest>
#include <QThread>
#include <atomic>

namespace kvtest {

// A time-out long past CTest's, for Qt's waits that want one.
inline constexpr int kNoTimeLimitMs = 24 * 60 * 60 * 1000;

// Waits until another session of db's database waits for a lock, or `finished` is set (the
// thread that was to wait ended without waiting: its result tells why).
inline void waitForLockWaiter(const TestDatabase& db, const std::atomic<bool>& finished)
{
    while (!finished && db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                 "AND wait_event_type = 'Lock'")).toInt() == 0)
        QThread::msleep(20);
}

} // namespace kvtest

// QTRY_VERIFY and QTRY_COMPARE with events processed until the condition holds, however long.
#define KV_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kvtest::kNoTimeLimitMs)
#define KV_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kvtest::kNoTimeLimitMs)
