#pragma once

// Adds the console's texts (ConsoleStrings.inc) to the process's string table.
// The console calls it once at start-up; calling it again does no harm.
void RegisterConsoleStrings();
