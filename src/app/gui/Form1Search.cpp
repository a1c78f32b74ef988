/*
 * Empty setup and click handler; calling either has no effect.
 */
#include "app/gui/Form1.h"

void Form1::setUpSearch() {}
void Form1::PushButton7_Click() {}
