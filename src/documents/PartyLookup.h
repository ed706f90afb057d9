#pragma once
// A bill head's lookup combo of clients or vendors, set where the party's picker editor stood
// with the picker's button at its right end. It lists the data module's list by name (a long
// list by what the user types), writes the party's key, copies the party's flag (client or
// vendor) while the head is edited, and stays on the row of the head's key and flag, since a
// client and a vendor may share a key.
#include "data/LookupList.h"

#include <QObject>
#include <QString>

#include <functional>

class Dataset;
class DBComboDlg;
class QComboBox;

class PartyLookup : public QObject
{
    Q_OBJECT
public:
    struct Spec
    {
        const char* combo;      // component name of the combo
        const char* idField;    // head column of the party's key
        const char* flagField;  // head column of the party's flag
        Dataset* list;          // the data module's list
        const char* listKey;    // key column of the list
        KeyedLookup* keyed;     // how the list is read by key, null for a list held whole
    };

    // `editing` tells whether the head is being edited; nothing is written otherwise.
    PartyLookup(DBComboDlg* picker, Dataset* head, const Spec& spec, std::function<bool()> editing);

    QComboBox* combo() const { return m_combo; }
    // After the picker wrote a key: the flag of the party's list row (a client in a client
    // list, a vendor in a vendor list), and the combo on it.
    void takePicked();
    // The picker run while the head is edited: when it wrote a key, the flag of a picked party
    // (1) and the combo on its row.
    void pick(const std::function<bool()>& picker);

private:
    void choose(int row);
    void showHeadRow();
    // The combo's entry of the party, added when the combo does not list it; -1 for none.
    int rowOf(const QString& id, int flag);

    QComboBox* m_combo = nullptr;
    Dataset* m_head;
    LookupList m_list;
    bool m_flagged = false;   // the list's rows carry the flag
    QString m_id, m_flag;
    std::function<bool()> m_editing;
};
