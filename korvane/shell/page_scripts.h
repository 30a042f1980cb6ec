#pragma once
// Scripts the window runs in the page's isolated script world (page scripts cannot see or
// change them).
#include <QString>

namespace korvane::shell {

// Evaluates to { body, title, divIds, frames, charset }: the body's markup as our serialiser
// writes it, the document title, the ids of the DIV elements, the sources of the frames the
// page's own origin can read, and the document's character set. nameCasesJson is a JSON object
// of lower-case attribute name -> the spelling to write.
QString GatherScript(const QString& nameCasesJson);

// Hides the DIV element at that index of the document's DIVs.
QString HideDivScript(int index);

// Evaluates to the text of a secondary document: its markup when it is an XML document (the
// browser shows those as their source), else its body as text.
QString SecondaryTextScript();

}  // namespace korvane::shell
