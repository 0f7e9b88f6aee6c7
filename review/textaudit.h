#pragma once

class QString;

// UTF-8 text that was decoded byte by byte as Latin-1 or Windows-1252.
bool looksLikeMojibake(const QString &text);

// The first units UTF-16 code units of the text, one fewer when the cut
// would fall inside a surrogate pair: half a character would make the report
// unreadable to strict JSON readers.
QString leftWholeCharacters(const QString &text, int units);
