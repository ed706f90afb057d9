#pragma once
// Program-wide constants and folders: the title that captions every box, the program key,
// the program folder (shipped files) and the data folder (files the user changes).
#include <QString>

namespace AppInfo {

// Caption of the main window and of every message box.
QString title();
// Program key of the rights catalogue and the column settings.
inline constexpr const char* ProgName = "KELVORA";
// The administrator's user code.
inline constexpr const char* AdminUserId = "0001";

// Folder of the program's own files (ini/, Moskelin/Report/): the folder of the executable,
// or KELVORA_PROGRAM_DIR when set.
QString programDir();
// Folder for files the user writes (edited print templates): KELVORA_DATA_DIR when set,
// otherwise the per-user application data folder.
QString dataDir();
// File version of the program, compared with the account set's version by the upgrade.
QString version();

} // namespace AppInfo
