#pragma once

// Turns off the log categories of Qt's image plug-ins; call it before the first picture (again: no effect), any thread.
// They report a damaged picture through Qt's message handler, which prints on standard error (qt.gui.imageio.* for
// the ones in Qt Gui, qt.svg for the SVG one, qt.imageformats.* for the others; the SVG one speaks up even of a gzip
// file that is no SVG, when a reader tries every format on it). A damaged picture is a user's file, not a fault of
// the program, and every reader logs a picture it cannot read in a line of its own; every other category keeps what
// the filter before said. The program and the benchmarks that read pictures call it.
void quietImagePlugins();
