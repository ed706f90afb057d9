#pragma once
// Base of the MDI child windows: each has one button on the main window's window bar from its
// creation to its destruction, gets the user's rights applied every time it is shown, frees
// itself when closed, and asks before unsaved edits are dropped by closing. It keeps the
// services it was created with (lookups, line fills, rights) for its code and its dialogs.
#include "foundation/WindowServices.h"

#include <QWidget>

class TFormRoot : public QWidget
{
    Q_OBJECT
public:
    explicit TFormRoot(const WindowServices& services, QWidget* parent = nullptr);
    ~TFormRoot() override;

    // True while the window holds edits that closing would drop (bill windows answer through
    // their bill engine).
    virtual bool HasUnsavedEdits() const { return false; }
    // Saves those edits; false when the save failed and the window must stay open.
    virtual bool SaveUnsavedEdits() { return true; }

    // The window became the active child: its window-bar button goes down.
    virtual void FormActivate();

    const WindowServices& services() const { return m_services; }
    LookupCache* lookups() const { return m_services.lookups; }
    LineFills* fills() const { return m_services.fills; }
    TZentakADOSecurity* security() const { return m_services.security; }

protected:
    // Applies the user's rights to the window's components.
    virtual void FormShow();
    // Refuses with the warning and the silent abort when the user's rights deny any of the
    // components (a shortcut or a handler reaches what the rights hid).
    void requireRight(const QStringList& components) const;

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    const WindowServices m_services;
};
