#pragma once

#include <QString>

// The tour's scans run the picture module's own similar-image stage, whose reports pass a gate on their way to the
// program. While a hold lives, the stage waits at the gate once it has read every photo and said so, before it
// compares them (or at its end, should it stop first): a state meets the stage running however fast the machine
// reads. Only the stage's own thread waits there, between its passes, holding nothing: a report from within a pass
// comes from a pool thread holding the pass's lock, and holding one there would soon hold every pool thread, which
// the window's own painting borrows. Asking the stage to stop (Stop pressed, the window closed) opens the gate, as
// does the hold's end.
namespace Tour
{
class SimilarStageHold
{
public:
    SimilarStageHold();
    ~SimilarStageHold();
    SimilarStageHold(const SimilarStageHold &) = delete;
    SimilarStageHold &operator=(const SimilarStageHold &) = delete;

    // Whether a thread of the stage waits at the gate now.
    bool holding() const;
    // The last report the gate saw, for a failure's message ("photos read: 100 %").
    QString lastReport() const;
};

// Hands the program's loader the picture module with the gate before its stage's reports; at start, before any
// state, in place of the linked module.
void useHeldSimilarStage();
} // namespace Tour
