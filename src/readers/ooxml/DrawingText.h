#pragma once

#include <functional>
#include <string>

#include "readers/ooxml/XmlScanner.h"

// The text of DrawingML text bodies (paragraphs of runs, fields and line
// breaks), read alike wherever one sits: shapes, table cells, diagram shapes
// and nodes, chart titles. Text is appended as UTF-8: paragraphs joined by CR,
// a line break inside a paragraph as VT.

// Markup compatibility counts once: calls `readBranch` with the depth of the
// first mc:Choice of the mc:AlternateContent just started (what the
// presentation application itself reads), else of its mc:Fallback.
void readAlternateContent(XmlScanner& xml, const std::function<void(int)>& readBranch);

// The runs, fields and line breaks of the paragraph open at `depth`.
void readParagraph(XmlScanner& xml, int depth, std::string& text);

// The a:p paragraphs of the text body just started.
void readTextBody(XmlScanner& xml, std::string& text);
