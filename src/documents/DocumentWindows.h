#pragma once
// The windows of the business documents, registered by name for the main window's menu and the
// navigation map, with the bill-type names and the open-bill dispatcher of their kinds.
void RegisterDocumentWindows();
