/*
 * Setup and click handlers with empty bodies; calling them changes nothing.
 */
#include "app/gui/Form1.h"

void Form1::setUpResults() {}
void Form1::PushButton2_Click() {}
void Form1::PushButton5_Click() {}
void Form1::PushButton8_Click() {}
void Form1::PushButton10_Click() {}
