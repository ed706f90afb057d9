#pragma once
// Registers every function window of the program by name (the program's start and the tests
// that walk all windows share it).
void RegisterProgramWindows();
