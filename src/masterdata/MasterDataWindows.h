#pragma once
// The master-data windows, registered by name for the main window's menu.
void RegisterMasterDataWindows();
