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
                if (r->status != Inserted)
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
        // a detail's lines of the head it shows: its page may have been made for a head
        // never read (a new one, saved since), the parameters still another head's
        setPage(m_master ? readMasterPage() : readRows(recordCount()));
        const int n = recordCount();
        m_cur = n == 0 ? -1 : std::clamp(cur, 0, n - 1);
        settleAfterReload();
    }
}

bool Dataset::pendingDeletesOnly() const
{
    if (!m_page || !m_page->hasDeletes() || !m_parked.empty())
        return false;
    return std::none_of(m_page->rows.begin(), m_page->rows.end(), [](const auto& r) { return r->status != Unchanged; });
}

// One row as a save sent it: the row itself (found again by its address, while it is still
// pending as it was then), its status, whether it was deleted, and its values.
class Dataset::SentChanges
{
public:
    struct Sent
    {
        const Row* row;
        RowStatus status;
        bool deleted;
        DatasetCells v;
        DatasetCells orig;
    };
    std::vector<Sent> rows;
};

std::shared_ptr<const Dataset::SentChanges> Dataset::sentChanges() const
{
    auto sent = std::make_shared<SentChanges>();
    const auto take = [&](const Page* p) {
        if (!p)
            return;
        for (const auto& r : p->rows)
            if (r->status != Unchanged)
                sent->rows.push_back({.row = r.get(), .status = r->status, .deleted = false, .v = r->v, .orig = r->orig});
        for (const auto& r : p->deleted)
            if (r->status != Inserted)
                sent->rows.push_back({.row = r.get(), .status = r->status, .deleted = true, .v = r->v, .orig = r->orig});
    };
    take(m_page.get());
    for (const auto& p : m_parked)
        take(p.second.get());
    return sent;
}

void Dataset::markStored(const SentChanges& sent)
{
    // the stored fields of two value sets agree
    const auto same = [this](const DatasetCells& a, const DatasetCells& b) {
        if (a.size() != b.size())
            return false;
        for (const Field* f : m_fieldList)
            if (f->m_kind == Field::Data && f->m_index >= 0 && f->m_index < a.size() && !sameValue(a[f->m_index], b[f->m_index]))
                return false;
        return true;
    };
    // the key of a new row: a row made in place of one dropped since may have its address
    const auto sameKey = [this](const DatasetCells& a, const DatasetCells& b) {
        for (const QString& k : m_keyFields) {
            const Field* f = findField(k);
            if (f && f->m_kind == Field::Data && f->m_index >= 0 && f->m_index < a.size() && f->m_index < b.size()
                && !sameValue(a[f->m_index], b[f->m_index]))
                return false;
        }
        return true;
    };
    std::vector<Page*> pages;
    if (m_page)
        pages.push_back(m_page.get());
    for (auto& p : m_parked)
        pages.push_back(p.second.get());
    for (const SentChanges::Sent& s : sent.rows) {
        for (Page* p : pages) {
            if (s.deleted) {
                const auto it = std::find_if(p->deleted.begin(), p->deleted.end(),
                                             [&](const auto& r) { return r.get() == s.row && same(r->orig, s.orig); });
                if (it == p->deleted.end())
                    continue;
                p->deleted.erase(it);
                break;
            }
            // still the row sent, pending as it was: an insert not stored yet (under the key it
            // was sent with), or an edit of the same stored values (a row read again and edited
            // anew is another change)
            const auto matches = [&](const auto& r) {
                return r.get() == s.row && r->status == s.status
                       && (s.status == Inserted ? sameKey(r->v, s.v) : same(r->orig, s.orig));
            };
            if (const auto it = std::find_if(p->rows.begin(), p->rows.end(), matches); it != p->rows.end()) {
                Row& r = **it;
                if (same(r.v, s.v)) {
                    r.status = Unchanged;
                    r.orig.clear();
                } else {
                    r.status = Modified;
                    r.orig = s.v;
                }
                break;
            }
            // sent, then deleted here: the delete now goes for the row as it was stored (a new
            // row withdrawn since is a stored one to delete)
            if (const auto it = std::find_if(p->deleted.begin(), p->deleted.end(), matches); it != p->deleted.end()) {
                (*it)->orig = s.v;
                (*it)->status = Unchanged;
                break;
            }
        }
    }
    std::erase_if(m_parked, [](const auto& p) { return !p.second->pending(); });
}
