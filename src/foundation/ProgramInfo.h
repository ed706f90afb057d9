#pragma once
// Version facts of the program file, as the about box and the database upgrade show them.
#include <QString>

// The program's four-part file version, e.g. "1.9.0.0".
QString GetAppVersion();
// " [" + the program file's modification time as YYYYMMDDHH:MM + "]".
QString GetBuildStamp();
