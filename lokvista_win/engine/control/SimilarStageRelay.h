#pragma once

#include "HandOver.h"
#include "ImagingModule.h"

#include <QObject>

// The similar-image stage's reports, called on its threads, turned into signals of an object on the
// controller's thread: connected there, they arrive queued and in order.
class SimilarStageRelay : public QObject, public ISimilarStage::Listener
{
    Q_OBJECT
public:
    using QObject::QObject;

    void progressChanged(int progressType, int progress) override { emit progressReported(progressType, progress); }
    void finished(int count, qlonglong size) override
    {
        // The stage's writes, read on the controller's thread after the queued end.
        handBack::endOf(this, &SimilarStageRelay::finishedReported, count, size);
    }

signals:
    void progressReported(int progressType, int progress);
    void finishedReported(int count, qlonglong size);
};
