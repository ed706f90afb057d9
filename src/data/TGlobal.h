#pragma once
// The program-wide utility object: a few string services. Message boxes are TAccessDialog;
// guarded dataset steps TAccessDB.
#include "data/TAccessDB.h"

#include <QString>

class TGlobal
{
public:
    static TGlobal& instance();

    TAccessDB FAccessDB{ChangeWords::Record};

    // The first n characters (the text itself when not longer).
    static QString LeftPart(const QString& s, int n) { return s.left(n); }
    // The last n characters (the text itself when not longer).
    static QString RightPart(const QString& s, int n) { return s.right(n); }
    // Digits of number preceded by fill up to width; when not shorter than width, the first
    // width digits.
    static QString PadNumber(qint64 number, int width, const QString& fill);
    // The computer's name, "Unkown" when the system does not tell.
    static QString ComputerName();
};

inline TGlobal& Global() { return TGlobal::instance(); }
