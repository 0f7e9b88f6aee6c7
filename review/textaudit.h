#pragma once

class QString;

// UTF-8 text that was decoded byte by byte as Latin-1 or Windows-1252.
bool looksLikeMojibake(const QString &text);
