#pragma once

#include <QString>

// The program folder: where the window looks for its companion files, the
// Samples/ folder, the skin x/o.cjs and the pointers HAND-M.CUR and drag.ico.
// A build keeps them beside the executable, and so does a copy that has a
// Samples/ folder there; an installed copy keeps them in its data folder
// (share/deckscour beside bin/), since bin/ holds programs only. When neither
// exists it is the executable's folder.
QString programFolderFor(const QString& executableFolder);
