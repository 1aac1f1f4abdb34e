#pragma once

#include <QString>

// The tour's scans run the picture module's own similar-image stage, whose reports pass a gate on their way to the
// program. While a hold lives, the stage's first report of the photos read at or past its share waits at the gate
// once passed on, and so do every report after it and the stage's end: a state meets the stage running however
// fast the machine reads. Asking the stage to stop (Stop pressed, the window closed) opens the gate, as does the
// hold's end.
namespace Tour
{
class SimilarStageHold
{
public:
    // loadingPercent: the share of the photos read (0 to 100) from which on the stage is held.
    explicit SimilarStageHold(int loadingPercent);
    ~SimilarStageHold();
    SimilarStageHold(const SimilarStageHold &) = delete;
    SimilarStageHold &operator=(const SimilarStageHold &) = delete;

    // Whether a thread of the stage waits at the gate now.
    bool holding() const;
    // The last report the gate saw, for a failure's message ("photos read: 40 %").
    QString lastReport() const;
};

// Hands the program's loader the picture module with the gate before its stage's reports; at start, before any
// state, in place of the linked module.
void useHeldSimilarStage();
} // namespace Tour
