#pragma once

#include <QString>

// What the decoders the module drives say of a damaged picture goes to the log, never to the terminal: OpenCV's
// own log is silenced (4.6 has no callback for it), the text of a failed read that OpenCV writes on std::cerr
// goes to the log line by line, and the warnings of libjpeg, whose default handler prints them on standard
// error, are kept for the reader (takeJpegWarnings), which logs every picture it cannot read by name. Called
// once, when the module is made.
void routeDecoderMessages();

// Every warning libjpeg gave the decoders the module drives on this thread since the last take, judged by its
// message code: damage means the decoder filled in pixels it could not read (a bad code, a marker or the end
// of the data inside the coded data, a restart out of turn, stray bytes before a restart marker); the others
// leave every pixel read (stray bytes before the end marker, a file that ends where only its end marker is
// missing, a JFIF revision, an Adobe transform or an ICC chunk it does not know). A decoder that brings its own
// output for libjpeg's messages (Qt's plug-in) is not heard here.
struct JpegWarnings {
    int count = 0;
    bool damaged = false;
    QString first; // the text of the first warning
    QString damage; // the text of the first warning of damage
    // The text a log line gives them: the damage's, else the first warning's, and how many there were.
    QString text() const;
};
// What this thread's decodes were warned of since the last call, which is forgotten. Decoding runs on the
// caller's thread, one picture at a time.
JpegWarnings takeJpegWarnings();
