#pragma once

class ResultForm;

// Opens the results window over the store's current results, as the main window does after a scan or a
// project opening: a top-level window with title, system menu, minimise, maximise and close buttons that deletes
// itself when closed; at the size stored under "ResultForm.size" (800 x 578 when none is stored) centred on the
// primary screen when its built size fits the screen's available area, else at its size hint at (0, 0); shown.
//
// Connect ResultForm::updateWindows at once (it is the window's only report, sent when it closes) and keep no
// pointer: the window deletes itself. Quitting on the last closed window and hiding the caller stay the
// caller's business.
ResultForm *openResultWindow();
