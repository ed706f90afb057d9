#pragma once
// Help files (.chm) in the program folder, opened with the desktop's viewer.
#include <QString>

// Opens the file of that name in the program folder; a missing file or no viewer gives a
// warning box naming the file. Answers whether the viewer was started.
bool OpenHelpFile(const QString& fileName);
