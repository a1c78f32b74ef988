#include "app/gui/Form1.h"

void Form1::setUpChrome() {}
bool Form1::filterChromeEvent(QObject*, QEvent*) { return false; }
void Form1::setMousePointer(int value) { m_mousePointer = value; }
void Form1::buttonHover() {}
void Form1::surfaceHover() {}
void Form1::PushButton7_MouseMove() {}
