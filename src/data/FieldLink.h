#pragma once
// Binds an editor to a field of a dataset's current row: the editor shows the value, is
// writable while the dataset edits (or may start editing: auto-edit), and writes what the user
// enters back into the field. Supported editors: QLineEdit, QPlainTextEdit, QDateEdit and
// QDateTimeEdit, QCheckBox, QSpinBox, QDoubleSpinBox, QLabel (display only) and QComboBox
// (with lookup rows: shows the lookup's display field, stores its key field).
#include "data/Dataset.h"
#include "data/LookupList.h"

#include <QObject>
#include <QPointer>

class QComboBox;

class FieldLink : public QObject
{
    Q_OBJECT
public:
    // The link is a child of the editor and lives as long as it; it replaces the editor's
    // earlier link.
    static FieldLink* bind(QWidget* editor, Dataset* ds, const QString& field);
    ~FieldLink() override;
    // A combo box that lists the lookup dataset's rows (display field shown, key field stored).
    static FieldLink* bindLookup(QComboBox* combo, Dataset* ds, const QString& field, Dataset* lookup,
                                 const QString& keyField, const QString& displayField);
    // The same on a lookup list: a long one (a list read by key) lists the rows that hold what
    // the user types, and the combo shows the row of the field's value, read by key. Typed text
    // that is no entry takes the row it names (LookupList::resolve); text no row holds, or
    // several hold, is refused.
    static FieldLink* bindLookup(QComboBox* combo, Dataset* ds, const QString& field, const LookupList& list);

    // Shows the current value again.
    void refresh();
    // Writes the editor's value into the field (starting an edit when allowed) when the user
    // changed what the editor showed. A label, an editor nobody can type into and a read-only
    // or calculated field write nothing; a combo that shows no row for the stored value keeps
    // it. Answers false when the dataset could not take it. Typed text the field refuses (no
    // value of it, or no row of the look-up) is told in a box and stays in the editor.
    bool commit();
    // Whether the last commit refused what the editor holds, or the box of a refusal met on
    // leaving the editor is still to be shown.
    bool refused() const { return m_refused || m_refusalWaiting; }

    // Hands what the editors under scope hold to their fields, as a save does before it writes:
    // every grid's open cell and the bound editors (all of them, or only the one with the
    // focus). False when one refused what it holds, its box shown or still waiting (the press on
    // the save's button took the focus from that editor): the save must not go on.
    static bool commitEditors(QWidget* scope, bool allLinks);
    // Makes every post of a dataset hand over first what the focused editor bound to it holds
    // (a bound editor, or a grid's open cell): a save from a button that takes no focus, or
    // from a key, takes what is being typed. Set up by the first editor or grid bound.
    static void watchFocusedEditors();

    Dataset* dataset() const { return m_ds; }
    const QString& fieldName() const { return m_field; }
    // The caption users read before the editor (the label whose buddy it is, without its
    // colon); empty when it has none.
    QString caption() const;

private:
    FieldLink(QWidget* editor, Dataset* ds, const QString& field);
    // What the focused editor bound to ds holds goes into its field; false when refused.
    static bool commitFocused(Dataset& ds);
    QVariant editorValue() const;
    // What the editor holds, the text of an editable combo included: compared with what it
    // showed last to tell whether the user changed it.
    QVariantList editorState() const;
    void setEditorValue(const QVariant& v);
    // The field's text as this editor shows it: grouped where nobody can type into it now.
    QString shownText(const Field& f) const;
    // Whether the user can type into the editor now (the dataset edits or may start editing).
    bool writable() const;
    void updateReadOnly();
    void fillLookup();
    void commitTyped();
    // The commit when the user leaves the editor or presses Enter in it.
    void commitLeft();

    QPointer<QWidget> m_editor;
    const QWidget* m_editorKey;   // the editor's address, also once it is being destroyed
    QPointer<Dataset> m_ds;
    QString m_field;
    LookupList m_list;   // of a lookup combo
    QVariantList m_shown;   // the editor's state when it last showed the field
    bool m_updating = false;
    bool m_badValue = false;   // the last commit met text that is no value of the field
    bool m_refused = false;    // the last commit refused the editor's value, with a box
    bool m_refusalWaiting = false;   // a refusal's box waits for the editor's event to end
    bool m_listTyped = false;        // the refused text is held by several rows: list them after the box
    bool m_readOnlyEditor = false;   // made read-only by the window: never opened for typing
};
