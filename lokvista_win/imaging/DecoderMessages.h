#pragma once

#include <QString>

// What the decoders the module drives say of a damaged picture goes to the log, never to the terminal: OpenCV's
// own log is silenced (4.6 has no callback for it), the text of a failed read that OpenCV writes on std::cerr
// goes to the log line by line, and the warnings of libjpeg, whose default handler prints them on standard
// error, go to the log. The reader logs every picture it cannot read by name. Called once, when the module is
// made.
void routeDecoderMessages();

// The first warning libjpeg gave on this thread since the last call (a damaged picture that it still decoded,
// filling what it could not read), and forgets it; empty when none. Decoding runs on the caller's thread.
QString takeDecoderWarning();
// Notes a damage found before any decoder saw the picture, as a decoder's warning.
void noteDecoderWarning(const QString &warning);
