#pragma once
// Registers the report windows by the names the main menu and the navigation map open them by.
void RegisterReportWindows();
