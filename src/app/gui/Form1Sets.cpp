/*
 * Setup and click handlers that do nothing when called.
 */
#include "app/gui/Form1.h"

void Form1::setUpSets() {}
void Form1::PushButton12_Click() {}
void Form1::PushButton14_Click() {}
void Form1::PushButton15_Click() {}
void Form1::PushButton16_Click() {}
