#pragma once

#include <QString>

// The short application title: the product title less its last word, shortened
// word by word while longer than 40 characters. A title of one word has no
// word to drop and is kept whole. Every message box without a title of its own shows it.
QString shortTitleOf(const QString& productTitle);
QString shortAppTitle();
