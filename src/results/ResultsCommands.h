#pragma once

#include <functional>

class Clipboard;
class HostFactory;
class Prompts;
class ResultsModel;

// What the result buttons of the window do, each under its own error trap:
// a failing statement is reported and the procedure goes on.

// Opens the selected row's presentation in the host and shows its slide. The
// host is left running (for the built-in host: the slide viewer stays open).
void openSelectedResult(HostFactory& hosts, Prompts& prompts, const ResultsModel& results);
// Asks for a file name and saves the results list there as text, showing the
// busy pointer (11) meanwhile and the default one (0) after.
void saveResults(Prompts& prompts, const ResultsModel& results,
                 const std::function<void(int)>& setMousePointer);
// Copies the checked rows to the clipboard and says so.
void copyResults(Prompts& prompts, const ResultsModel& results, Clipboard& clipboard);
// Removes every row, without asking.
void clearResults(Prompts& prompts, ResultsModel& results);
