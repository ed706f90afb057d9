#pragma once
// Rows of one query held on the client, with a current row, browse/edit/insert state, hooks
// in the classic order, calculated and lookup fields, master-detail and cached updates.
//
// Edits collect in the dataset (per row: status and original values) until applyUpdates()
// writes them, with bound values, inside the caller's transaction; commitUpdates() marks them
// saved once the caller has committed, so a rolled-back save keeps every edit. A detail
// dataset keeps the pending edits of each master row it has shown until they are applied or
// cancelled.
#include "data/DatasetCells.h"
#include "data/Field.h"
#include "data/LostAnswer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Dataset : public QObject
{
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert, CalcFields };
    enum RowStatus { Unchanged, Modified, Inserted };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };

    // An empty connection name means the program's shared (default) connection.
    explicit Dataset(QObject* parent = nullptr, const QString& connectionName = {});
    ~Dataset() override;

    QSqlDatabase database() const;
    void setConnectionName(const QString& name) { m_connection = name; }

    // ---- query
    // Replacing the SQL closes the dataset. Values go in as named parameters (":billid").
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name.toLower()); }
    void clearParams() { m_params.clear(); }

    // Target of applyUpdates(): the table and the fields that identify a row in it.
    void setUpdateTable(const QString& table) { m_updateTable = table.toLower(); }
    const QString& updateTable() const { return m_updateTable; }
    void setKeyFields(const QStringList& fields) { m_keyFields = fields; }
    const QStringList& keyFields() const { return m_keyFields; }
    // A row is deleted by this server function of the key fields' values (in their order), not
    // by a DELETE: for a table the workstation may not delete from (one it could then lock).
    void setDeleteFunction(const QString& function) { m_deleteFunction = function.toLower(); }
    // Posting writes the row to the server at once (in its own statement) instead of
    // caching it.
    void setImmediateUpdates(bool on) { m_immediate = on; }
    bool immediateUpdates() const { return m_immediate; }
    // A read-only dataset refuses append, insert, edit and delete.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    // ---- lifecycle
    void open();
    void close();
    bool isOpen() const { return m_state != Inactive; }
    // Re-reads the rows from the server and keeps the current row by its key where it can.
    // Pending edits of the shown rows are dropped.
    void refresh();
    // Re-reads the current row alone from the update table by its key (the other rows stay as
    // read); a dataset without such a key, a detail or a row with pending edits refreshes whole.
    void refreshRow();
    // Adds the rows of another statement over the same columns after the rows held, as read
    // (no pending change); the current row stays. Answers how many came.
    int appendRead(const QString& sql, const QVariantMap& params);

    // ---- reading in pages
    // With a page size, open() and refresh() read that many rows (refresh at least as many as
    // it held) and the rest waits on the server in a cursor the session holds, read as of the
    // opening like the first page: fetchMore() adds the next page, fetchAll() the rest. Moving
    // past the rows read (next(), moveTo(), last()), append(), and locate() or lookupValue()
    // that find nothing among them read on; recordCount() counts the rows read. A detail, a
    // dataset opened inside a transaction (the cursor would end with it) and a connection not
    // read directly read every row at once, as with 0, the default.
    void setPageRows(int rows) { m_pageRows = rows; }
    int pageRows() const { return m_pageRows; }
    bool canFetchMore() const { return !m_cursor.isEmpty(); }
    // Answers how many rows came.
    int fetchMore();
    void fetchAll();

    // ---- navigation
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    // Index of the current row, -1 when there is none.
    int recNo() const { return m_cur; }
    // Index of the row the fields read now: inside the calculated-fields handler the row being
    // calculated, otherwise the current row; -1 when there is none.
    int activeRecNo() const;
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    bool locate(const QStringList& fields, const QVariantList& values, int options = 0);
    bool locate(const QString& field, const QVariant& value, int options = 0)
    {
        return locate(QStringList{field}, QVariantList{value}, options);
    }
    // The same on one stored field of this dataset, exactly, as fills do row after row.
    bool locate(const Field& field, const QVariant& value);
    // Result field of the first row whose key fields equal the values; the current row stays.
    QVariant lookupValue(const QStringList& keyFields, const QVariantList& values, const QString& resultField) const;
    // The same on one stored key field of this dataset, as fills do row after row.
    QVariant lookupValue(const Field& keyField, const QVariant& value, const Field& resultField) const;

    // ---- editing
    State state() const { return m_state; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    // Deletes the current row (kept for applyUpdates when it came from the server).
    void remove();
    // Posts a changed row or cancels an unchanged one; the step before any move.
    void checkBrowseMode();
    bool isModified() const { return m_modified; }
    // The row being edited differs in a stored field from what it held when the edit began (a
    // value written again as it was is no change); a row being inserted always does.
    bool editChangesRow() const;
    // What the user typed into the focused editor bound to the dataset and has not handed over
    // yet (a button that takes no focus was pressed) goes into the current row, starting an
    // edit where the dataset may: post() does this first, so every save takes it. False when
    // the field refused it (the editor's box tells why). The editors tell how
    // (setTypedSource).
    bool takeTyped();
    using TypedSource = bool (*)(Dataset&);
    static void setTypedSource(TypedSource source);
    bool autoEdit() const { return m_autoEdit; }
    // Editors and grids follow a change at once (editabilityChanged).
    void setAutoEdit(bool on);

    // ---- fields
    // Throws DatasetError naming the dataset and the field when there is no such field.
    Field& fieldByName(const QString& name);
    Field* findField(const QString& name) const;
    // The same for a name written as a literal (UTF-8), as handlers name fields row after row:
    // no text is built.
    Field& fieldByName(const char* name);
    Field* findField(const char* name) const;
    const std::vector<Field*>& fields() const { return m_fieldList; }
    int fieldIndex(const QString& name) const;
    QVariant value(const QString& field) { return fieldByName(field).value(); }
    void setValue(const QString& field, const QVariant& v) { fieldByName(field).setValue(v); }
    // Declares a field before the dataset opens, to give it display properties (a column of
    // the query takes it over) or to add a calculated or lookup field.
    Field& defineField(const QString& name, Field::Type type = Field::Unknown);
    Field& addCalcField(const QString& name, Field::Type type);
    // A calculated field its own handler sets from the row's stored fields and lookups, apart
    // from onCalcFields: read on a row whose fields are not calculated (a column total), only
    // this handler runs. When the whole row is calculated it runs before onCalcFields.
    Field& addCalcField(const QString& name, Field::Type type, std::function<void(Dataset&)> ownCalc);
    // A field that holds the lookup's result field of the row whose key fields hold the row's
    // values of keyFields; computed on its own, as a calculated field with its own handler.
    Field& addLookupField(const QString& name, Field::Type type, Dataset* lookup, const QStringList& keyFields,
                          const QStringList& lookupKeyFields, const QString& resultField);
    // Forgets computed values so calculated and lookup fields are computed again.
    void invalidateCalcFields();

    // ---- rows without moving (grids, sums)
    QVariant valueAt(int row, int fieldIndex) const;
    QVariant valueAt(int row, const QString& field) const;
    RowStatus rowStatus(int row) const;

    // ---- cached updates
    bool hasPendingUpdates() const;
    // Writes every pending insert, update and delete (of every master's page on a detail) with
    // bound values on the dataset's connection, inside whatever transaction the caller holds.
    // Deletes go first, then updates (only changed columns, where the row still has its
    // original values), then inserts. Throws ApplyError; the cache is left as it was.
    void applyUpdates();
    // After the caller's commit: the applied rows become the saved state.
    void commitUpdates();
    // Drops every pending change and re-reads the rows.
    void cancelUpdates();
    // A key the server found taken when a save was applied: gives a field of a row whose insert
    // is still pending a new value, without the editing hooks and without the details
    // following. Throws for any other row.
    void renewInsertedValue(int row, const QString& field, const QVariant& value);
    // After the master's key and this detail's copies of it were renewed so: the pending rows
    // stay the page of the master's current row.
    void followMasterKey();

    // Pending changes of the rows shown are deletes, and nothing else (an apply that deletes).
    bool pendingDeletesOnly() const;

    // The pending changes as a save sends them, kept while nobody can tell whether the server
    // stored them (the save's answer lost with the connection).
    class SentChanges;
    std::shared_ptr<const SentChanges> sentChanges() const;
    // The server stored them: each row that save sent becomes saved as it was sent, a row
    // changed since keeps the later changes as changes of the stored row, and a delete it sent
    // is done. What it did not send stays pending.
    void markStored(const SentChanges& sent);

    // ---- rows written at once (immediate updates)
    // Each post or delete is written in a transaction of its own under a mark of its own (inside
    // a transaction of the caller's, as part of it). When its answer is lost with the
    // connection, the server is asked on the regained connection: done, the step ends as done
    // and the user is told; not done, it is sent once more. When nobody can tell yet (the
    // server out of reach, or still holding it), the user is told, the step ends (SilentAbort)
    // with the row as it was and the mark is kept: the next step on the dataset (post, delete,
    // edit, insert, cancel, refresh) asks first, and runs only once the outcome is known.
    bool hasUnsettledWrite() const { return !m_unsettledMark.isEmpty(); }
    // After a lost connection was regained: every open dataset on it that heads no master-detail
    // chain with edits or pending changes re-reads its rows; the others keep theirs. A dataset
    // that fails to re-read keeps the rows it has. Answers how many re-read.
    static int reopenUnchanged(const QSqlDatabase& db);

    // ---- master-detail
    // The dataset re-reads with the master's field values as parameters whenever the master's
    // current row (or those fields) change. Parameter names default to the field names.
    void setMaster(Dataset* master, const QStringList& masterFields, const QStringList& paramNames = {});
    Dataset* master() const { return m_master; }

    // ---- controls
    void disableControls() { ++m_disabled; }
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // ---- hooks, called in this order around each step; a hook that throws stops the step
    using Hook = std::function<void(Dataset&)>;
    Hook beforeOpen, afterOpen, beforeClose, afterClose;
    Hook beforeInsert, onNewRecord, afterInsert;
    Hook beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel;
    Hook beforeDelete, afterDelete, beforeScroll, afterScroll;
    Hook onCalcFields;
    std::function<void(Field&)> onFieldChange;

signals:
    // Views follow these; none is sent while controls are disabled (one reset follows).
    void stateChanged(Dataset::State state);
    void currentRowChanged(int row);
    void rowChanged(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void aboutToReset();
    void rowsReset();
    // Rows first..last were read on after the rows held (reading in pages).
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    // Calculated or lookup values of every row may have changed.
    void valuesChanged();
    // Whether editors may start editing changed (auto-edit switched).
    void editabilityChanged();

private:
    friend class Field;
    struct Row
    {
        DatasetCells v;
        DatasetCells orig;   // the values as read, kept only once the row is edited or deleted
        RowStatus status = Unchanged;
        bool calcValid = false;
    };
    struct Page
    {
        std::vector<std::unique_ptr<Row>> rows;
        std::vector<std::unique_ptr<Row>> deleted;
        // A detail's page made for a master row never stored (compared, never read): the key
        // such a row holds may be a stored one's, whose lines are not its own.
        const Row* newHead = nullptr;
        bool pending() const;
        // Deletes to send: a new row deleted again (kept, withdrawn, with status Inserted) is none.
        bool hasDeletes() const;
    };

    Row* activeRow() const;
    // The row a field's value is read from, its calculated fields brought up to date; nullptr
    // when there is none.
    Row* rowOf(const Field& f) const;
    QVariant fieldValue(const Field& f) const;
    void setFieldValue(Field& f, const QVariant& v);
    void setFieldFrom(Field& f, const Field& from, Field::CopyAs as);
    void setFieldDecimal(Field& f, const Decimal& v);
    // Decimal::fromVariant(fieldValue(f)) without the QVariant.
    Decimal fieldDecimal(const Field& f) const;
    // Computes the row's calculated and lookup fields unless they are current; index is the
    // row's place in the page when the caller knows it.
    void ensureCalc(Row* row, int index = -1) const;
    // A lookup field's value for the row being calculated.
    void resolveLookup(const Field& f) const;
    // Runs work with the row as the one the fields read, in the calculation state.
    void calcIn(Row* row, int index, const std::function<void()>& work) const;
    QVariant convert(const Field& f, const QVariant& v) const;
    Field* makeField(const QString& name, Field::Kind kind, Field::Type type);
    struct Column
    {
        QString name;
        Field::Type type;
        Field::ColumnLimit limit;
    };
    void bindFields(const std::vector<Column>& columns);
    std::unique_ptr<Page> fetchThroughDriver();
    struct SharedTexts;
    std::unique_ptr<Page> fetch();
    // The rows of open(), refresh() and cancelUpdates(): all of them, or the first pages (at
    // least atLeast rows) with a cursor for the rest.
    std::unique_ptr<Page> readRows(int atLeast);
    // The next rows of the cursor (0: all that are left); the cursor closes when it runs out.
    std::unique_ptr<Page> readCursor(int rows);
    void declareCursor();
    void closeCursor();
    // Reads on until the row exists or nothing is left; false when there is no such row.
    bool readTo(int row);
    void setPage(std::unique_ptr<Page> page);
    void beginInsert(bool atEnd);
    void scrollTo(int row, bool force = false);
    void setState(State s);
    void emitReset();
    void syncDetails();
    void settleAfterReload();
    void masterChanged();
    // A detail's rows for its master's current row, the page made its own.
    std::unique_ptr<Page> readMasterPage();
    QString masterKey() const;
    bool hasMasterKey() const;
    // Edits or pending changes here or in a detail below.
    bool hasChangesBelow() const;
    void dropDetailPages(const QString& key);
    void dropPage(const QString& key);
    void invalidateIndex() { m_index.clear(); m_singleIndex.clear(); m_indexedSlots.clear(); }
    // Row of the first row whose fields equal the values, through a hash index built on first
    // use and dropped whenever rows come, go or change one of the indexed fields; -1 for none.
    int indexedRow(const std::vector<Field*>& keyFields, const QVariantList& values) const;
    int indexedRow(const Field& keyField, const QVariant& value) const;
    QString keyOf(const QVariantList& values) const;
    bool notify() { if (m_disabled > 0) { m_resetWhileDisabled = true; return false; } return true; }
    struct Writer;
    void writeNow(ChangeWords::Action action, const std::function<void(Writer&)>& write);
    // Settles a kept mark; before a post (beforePost) an edit found not stored is written by
    // the post without a word.
    void settleWrite(bool beforePost = false);
    QString what() const;
    void requireOpen(const char* step) const;

    QString m_connection;
    QString m_sql;
    QVariantMap m_params;
    QString m_updateTable;
    QStringList m_keyFields;
    QString m_deleteFunction;
    bool m_immediate = false;
    QString m_unsettledMark;   // of a row written at once whose outcome is not known yet
    ChangeWords::Action m_unsettledAction = ChangeWords::Save;
    bool m_writing = false;    // a row is being written at once: a regain leaves the rows alone
    bool m_readOnly = false;
    int m_pageRows = 0;
    QString m_cursor;        // the held cursor of the rows not read yet; empty: none
    qint64 m_cursorRead = 0; // rows the cursor has given

    std::vector<std::unique_ptr<Field>> m_fieldStore;
    std::vector<int> m_colSlot;             // query column -> row slot
    std::vector<Field::Type> m_colType;
    std::vector<Field*> m_fieldList;
    QHash<QString, Field*> m_fieldByName;   // lower-case name
    mutable QHash<QString, Field*> m_fieldBySpelling;   // names as callers wrote them
    mutable QHash<QByteArray, Field*> m_fieldByLiteral;   // the same for literal names
    // Literal names by their address, checked against their text: handlers and fills name the
    // same fields row after row, and hashing the name each time shows on a large report.
    struct LiteralSlot
    {
        const char* at = nullptr;
        QByteArray text;
        Field* field = nullptr;
    };
    mutable std::vector<LiteralSlot> m_literalSlots;
    int m_slots = 0;                        // row vector length

    std::unique_ptr<Page> m_page;
    std::map<QString, std::unique_ptr<Page>> m_parked;  // other masters' pages with pending edits
    QString m_pageKey;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    State m_state = Inactive;
    bool m_modified = false;
    DatasetCells m_editBackup;
    mutable Row* m_calcRow = nullptr;   // row being calculated, the active row meanwhile
    mutable int m_calcIndex = -1;       // its place in the page, -1 when not known
    mutable QHash<QString, QHash<QString, int>> m_index;  // locate/lookup index per key fields
    mutable QHash<int, QHash<QString, int>> m_singleIndex;  // the same for one key field, by its slot
    mutable QSet<int> m_indexedSlots;                     // row slots some index is built on
    bool m_autoEdit = true;
    int m_disabled = 0;
    bool m_resetWhileDisabled = false;

    Dataset* m_master = nullptr;
    QStringList m_masterFields, m_masterParams;
    std::vector<Dataset*> m_details;
};

// A failed applyUpdates(): the server's text and SQLSTATE ("23505" for a duplicate key).
#include "data/DatasetError.h"
class ApplyError : public DatasetError
{
public:
    ApplyError(const QString& text, const QString& sqlState) : DatasetError(text), m_state(sqlState) {}
    const QString& sqlState() const { return m_state; }
    bool isDuplicateKey() const { return m_state == QLatin1String("23505"); }

private:
    QString m_state;
};
