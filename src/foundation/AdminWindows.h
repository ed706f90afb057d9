#pragma once
// Registers the administrator's windows of the foundation (account-set options, starting the
// stock account set, the upgrade window) by name.
void RegisterAdminWindows();
