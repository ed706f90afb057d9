#pragma once
// The bill windows of the business documents, registered by name for the main window's menu,
// the navigation map and the open-bill dispatcher.
void RegisterDocumentWindows();
