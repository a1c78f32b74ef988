/*
 * Empty setup and click handlers; the event filter returns false, so events go on to the chrome
 * filter.
 */
#include "app/gui/Form1.h"

void Form1::setUpPresentationList() {}
bool Form1::filterPresentationListEvent(QObject*, QEvent*) { return false; }
void Form1::PushButton3_Click() {}
void Form1::PushButton4_Click() {}
void Form1::PushButton6_Click() {}
void Form1::PushButton9_Click() {}
