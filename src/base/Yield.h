#pragma once

#include <functional>

// Lets pending window events run during a long operation. Tests replace it to
// count yields or to act at a given yield (a stop click, say).
void yieldToEvents();
// Installs a replacement; an empty function restores the default.
void setYieldHandler(std::function<void()> handler);
