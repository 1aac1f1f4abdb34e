#pragma once

#include <QByteArray>

// The crash reporter's fatal-signal handlers. Everything a crash note says besides the signal, the time
// and the trace is prepared here beforehand, because the handler may only call async-signal-safe
// functions: no allocation, no locks, no Qt.
namespace CrashSignals
{
// The folder notes go to (as bytes for open()) and the lines every note carries. Any thread; a crash
// meanwhile writes the text prepared before.
void prepare(const QByteArray &folder, const QByteArray &lines);
// Installs the handlers once and gives the calling thread an alternate stack, so a stack overflow
// still leaves a note. Returns false when a handler could not be installed.
bool install();
// Puts back the handlers that were there before install().
void uninstall();
} // namespace CrashSignals
