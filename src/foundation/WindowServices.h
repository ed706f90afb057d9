#pragma once
// What a window reads from the shared data module, handed to it when it is created: the lookup
// cache of codes and names, the line fills over it and the login and rights component. The
// start-up layer fills it once from the data module; the window factory gives it to every window
// it creates, and a window gives it on to the dialogs it opens. Empty members mean no account set
// is open (windows built in isolation): lookups and rights are then skipped.
#include <QString>

class LineFills;
class LookupCache;
class TZentakADOSecurity;

struct WindowServices
{
    LookupCache* lookups = nullptr;
    LineFills* fills = nullptr;
    TZentakADOSecurity* security = nullptr;

    bool empty() const { return !lookups && !fills && !security; }
};

// What a window is created with.
struct WindowArgs
{
    // The bill (its key) the window shows instead of its own list; empty: its list.
    QString billId = {};
    // The lookups, line fills and rights the window works with; left empty, the factory gives
    // those the start-up layer set.
    WindowServices services = {};
};
