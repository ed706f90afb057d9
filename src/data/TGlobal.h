#pragma once
// The program-wide utility object: the bill that the next window opened by name shows, and a
// few string services. Message boxes are TAccessDialog; guarded dataset steps TAccessDB.
#include "data/TAccessDB.h"

#include <QString>

class TGlobal
{
public:
    static TGlobal& instance();

    TAccessDB FAccessDB;

    // The next bill window opened by name shows this bill (its key) instead of its default
    // list; empty means no preset. Carried as a key the window binds, never as SQL text.
    void SetOpenBill(const QString& billId) { m_openBillId = billId; }
    void ClearOpenBill() { m_openBillId.clear(); }
    const QString& OpenBillId() const { return m_openBillId; }
    bool HasOpenBill() const { return !m_openBillId.isEmpty(); }

    // The first n characters (the text itself when not longer).
    static QString LeftPart(const QString& s, int n) { return s.left(n); }
    // The last n characters (the text itself when not longer).
    static QString RightPart(const QString& s, int n) { return s.right(n); }
    // Digits of number preceded by fill up to width; when not shorter than width, the first
    // width digits.
    static QString PadNumber(qint64 number, int width, const QString& fill);
    // The computer's name, "Unkown" when the system does not tell.
    static QString ComputerName();

private:
    QString m_openBillId;
};

inline TGlobal& Global() { return TGlobal::instance(); }
