#pragma once
// The master-data windows and the pick dialogs opened by name (the main window's menu, the
// storage pickers), registered by name.
void RegisterMasterDataWindows();
