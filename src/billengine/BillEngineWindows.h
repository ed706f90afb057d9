#pragma once
// The bill engine's dialogs that the main window opens by name.

// Registers them with the window registry (foundation/WindowFactory.h).
void RegisterBillEngineWindows();
