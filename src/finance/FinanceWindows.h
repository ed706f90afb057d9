#pragma once
// Registers the books' windows and dialogs by name.
void RegisterFinanceWindows();
