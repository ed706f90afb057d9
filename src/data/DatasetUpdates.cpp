#include "data/Dataset.h"
#include "data/DatasetWriter.h"
#include "data/Transaction.h"

bool Dataset::hasPendingUpdates() const
{
    return (m_page && m_page->pending()) || !m_parked.empty();
}

void Dataset::applyUpdates()
{
    if (m_state == Inactive)
        return;
    post();
    if (!hasPendingUpdates())
        return;
    Writer w(*this);
    std::vector<Page*> pages;
    for (auto& p : m_parked)
        pages.push_back(p.second.get());
    if (m_page)
        pages.push_back(m_page.get());
    // Inside a transaction a failed statement aborts it; going back to this savepoint before
    // the writer's prepared statements are freed lets the server free them too.
    const QSqlDatabase db = database();
    const bool inTx = Tx::active(db);
    if (inTx)
        Tx::savepoint(db, "kv_rows");
    try {
        for (Page* p : pages)
            for (auto& r : p->deleted)
                w.remove(*r);
        for (Page* p : pages)
            for (auto& r : p->rows)
                if (r->status == Modified)
                    w.update(*r);
        for (Page* p : pages)
            for (auto& r : p->rows)
                if (r->status == Inserted)
                    w.insert(*r);
    } catch (...) {
        if (inTx) {
            try {
                Tx::rollbackTo(db, "kv_rows");
            } catch (const std::exception&) {
                // the connection is gone; the caller rolls back what is left
            }
        }
        throw;
    }
    if (inTx)
        Tx::release(db, "kv_rows");
}

void Dataset::commitUpdates()
{
    auto done = [](Page* p) {
        if (!p) return;
        p->deleted.clear();
        for (auto& r : p->rows) {
            r->status = Unchanged;
            r->orig.clear();
        }
    };
    done(m_page.get());
    m_parked.clear();
}

void Dataset::cancelUpdates()
{
    if (m_state == Inactive)
        return;
    if (isEditing())
        cancel();
    m_parked.clear();
    if (m_page && m_page->pending()) {
        const int cur = m_cur;
        setPage(readRows(recordCount()));
        const int n = recordCount();
        m_cur = n == 0 ? -1 : std::clamp(cur, 0, n - 1);
        settleAfterReload();
    }
}

bool Dataset::pendingDeletesOnly() const
{
    if (!m_page || m_page->deleted.empty() || !m_parked.empty())
        return false;
    return std::none_of(m_page->rows.begin(), m_page->rows.end(), [](const auto& r) { return r->status != Unchanged; });
}
