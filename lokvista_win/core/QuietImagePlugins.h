#pragma once

// Qt's image plug-ins report a damaged picture through Qt's message handler, which prints on standard error
// (qt.gui.imageio.* for the ones in Qt Gui, qt.svg for the SVG one, qt.imageformats.* for the others; the SVG one
// speaks up even of a gzip file that is no SVG, when a reader tries every format on it). A damaged picture is a
// user's file, not a fault of the program, and every reader logs a picture it cannot read in a line of its own, so
// those categories are turned off; every other category keeps what the filter before said. Once per process,
// before the first picture is read: the program and the benchmarks that read pictures call it.
void quietImagePlugins();
