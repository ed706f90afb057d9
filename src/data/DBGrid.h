#pragma once
// A grid on a dataset with a footer bar for its column totals and a header that draws column
// groups (GridColumn::group) as a caption over their titles. The grid owns its model; the
// window places footerBar() right under the grid (same width) and sets footers by field name;
// they follow their columns when columns are resized, moved or scrolled.
#include "data/DatasetModel.h"

#include <QMap>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

class DBGridDelegate;
class DBGridFooter;
class DBGridHeader;
class KeyedLookup;

// A group caption over a run of shown columns: the first column's visual place and how many
// shown columns it covers.
struct GridGroupSpan
{
    QString group;
    int first = 0;
    int count = 0;
    bool operator==(const GridGroupSpan&) const = default;
};

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    // Shows the dataset's rows; its current row and the grid's follow each other.
    void setDataset(Dataset* ds);
    Dataset* dataset() const;
    DatasetModel* datasetModel() const { return m_model; }
    // The listed fields in this order (empty: every visible field).
    void setColumns(const QList<GridColumn>& columns);
    // Whether the grid has a shown column for the field.
    bool showsField(const QString& field) const;
    using QTableView::edit;
    // Writes the value of a cell being edited into its field and closes the editor. False when
    // the field refused what was typed: its box follows once control is back in the event loop,
    // and the cell's editor then opens again with the text typed; also while an earlier
    // refusal's box is still to be shown.
    bool commitEdit();
    // A refusal's box is still to be shown, and its cell to open again with what was typed.
    bool refusalWaiting() const { return m_reopenWaiting; }
    // Closes every open cell editor without writing what it holds: for a window that stops
    // editing once what was typed has been written (or is to be dropped).
    void closeEditors();
    // The field of a column, empty for none.
    QString fieldOf(int column) const;
    // Runs of neighbouring shown columns (in visual order) under one group caption; empty when
    // no shown column has a group, and the header then has one tier.
    QList<GridGroupSpan> groupSpans() const;

    // Neighbouring rows that hold the same values in the key fields make one group: the cells of
    // the shared fields span the group's rows, so that a group shows them once (no key: none).
    void setRowGroups(const QStringList& keyFields, const QStringList& sharedFields);

    // The field's cells are edited through a list of the lookup's rows: each entry shows the
    // listed fields of a row, the key field's value is written. The list box carries the
    // editor name. The list box takes typed text and lists the rows whose listed fields hold
    // it (the first rows of a long list while nothing is typed); typed text that is no entry
    // takes the row it names (LookupList::resolve), and text no row holds, or several hold,
    // is refused with a box (several: listed to choose from).
    void setLookupColumn(const QString& field, Dataset* lookup, const QString& keyField,
                         const QStringList& shownFields, const QString& editorName = {});
    // The same on a list read by key: the cells' rows are read as they are shown, and the list
    // box asks the server for the rows that hold the typed text.
    void setLookupColumn(const QString& field, KeyedLookup* lookup, const QStringList& shownFields,
                         const QString& editorName = {});
    // The same on a few fixed texts: the cell takes one of them and nothing else.
    void setChoiceColumn(const QString& field, const QStringList& values, const QString& editorName = {});
    // A key typed into a cell of the field that is not typed into (a name chosen in a dialog)
    // runs the action (that dialog) instead of being lost; keys that move stay keys that move.
    void setTypingOpens(const QString& field, std::function<void()> action);

    // The bar that shows the footers; hidden until setFooterVisible(true).
    QWidget* footerBar() const;
    void setFooterVisible(bool on);
    bool footerVisible() const { return m_footerVisible; }
    // Text under the field's column (kept by field name; shown while the grid shows the field).
    void setFooter(const QString& field, const QString& text);
    QString footer(const QString& field) const;
    void clearFooters();
    // Field name (lower case) -> text of every footer set.
    const QMap<QString, QString>& footers() const { return m_footers; }

signals:
    // A value entered in the grid was written into the field.
    void fieldChanged(const QString& field);
    // A cell of the field's column was double-clicked.
    void cellDoubleClicked(const QString& field);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

protected slots:
    // A box shown while an editor's value is written would run an event loop in which the
    // view may close and delete that editor (a queued commit of its Enter, a Tab, a focus
    // change), and the code that called the write would then use a deleted editor. Boxes wait
    // until the write is done; an editor that is no longer open is left alone.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridDelegate;
    void updateFooter();
    void spanRowGroups();
    bool isOpenEditor(const QWidget* editor) const;
    // The value typed into the cell was refused: the editor opens again with it once the
    // refusal's box has been shown.
    void typedRefused(const QModelIndex& index, const QString& typed, bool listRows = false);
    void reopenEditor(const QPersistentModelIndex& index, const QString& typed, bool listRows);
    // Runs the current cell's field's action for typing (setTypingOpens), if it has one and no
    // editor is open; answers whether it ran.
    bool openOnTyping();
    // The editor lost its focus to a mouse press (in a window hosted in the main window the
    // press hands the focus to the window's frame before the pressed button acts): its value is
    // written once the press is over, so that a cancel or a line delete the press makes drops
    // it instead of asking first for it to be mended.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void writeHeld();

    DatasetModel* m_model = nullptr;
    DBGridDelegate* m_delegate;
    DBGridHeader* m_header;
    QPointer<DBGridFooter> m_footer;
    bool m_footerVisible = false;
    QMap<QString, QString> m_footers;
    QStringList m_groupKeys, m_groupShared;
    QMap<QString, std::function<void()>> m_typingOpens;   // by lower-case field name
    QList<QPointer<QWidget>> m_editors;   // editors opened on the grid and not yet deleted
    QPointer<QWidget> m_committing;       // the editor whose value is being written
    struct Refusal
    {
        QPersistentModelIndex index;
        QString typed;
        bool listRows = false;   // several rows hold the text: listed for the user to choose
    };
    std::optional<Refusal> m_refusal;     // of the write running now
    bool m_reopenWaiting = false;         // a refused cell waits for its box to open again
    QPointer<QWidget> m_held;             // its write waits for the mouse press to end
    bool m_pressOn = false;               // the press that took its focus is not over
    QPointer<QObject> m_releaseWatch;
};
