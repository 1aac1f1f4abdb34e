#include "TOpenSaveThread.h"

#include "CheckedSave.h"
#include "FailureText.h"
#include "GroupEntry.h"
#include "GroupRules.h"
#include "ProjectEntryText.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "TLogger.h"
#include "store/TFileData.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamWriter>

#include <exception>
#include <utility>

void TOpenSaveThread::reportOpened(int falg, int files, qint64 size)
{
    // What the job wrote is read on the controller's thread, after the queued signal.
    handBack::endOf(this, &TOpenSaveThread::openProjectComplated, falg, files, size);
}

void TOpenSaveThread::reportSaved(int falg)
{
    handBack::endOf(this, &TOpenSaveThread::saveComplated, falg);
}

bool TOpenSaveThread::openProject(QString filepath)
{
    splog_d(QStringLiteral("Begin open project"));
    // start() on a thread still running does nothing; a job that has reported is about to end.
    join();
    openMode = true;
    saveMode = false;
    openPath = filepath;
    openedFiles = 0;
    openedSize = 0;
    leftOut = {};
    cancelRequested = false;
    // A FIFO or device named like a project would block the reader or never end: only a regular file opens.
    if (!RegularFile(filepath).isOpen()) {
        splog_d(QStringLiteral("Failed to openProject! file=%1").arg(filepath));
        return false;
    }
    start(QThread::InheritPriority);
    return true;
}

bool TOpenSaveThread::saveProject(QString filepath, qlonglong count, QString time)
{
    join();
    m_saveOutcome = SaveOutcome {};
    saveMode = true;
    openMode = false;
    savePath = filepath;
    fileCount = count;
    scanTime = time;
    start(QThread::InheritPriority);
    return true;
}

QString TOpenSaveThread::saveError() const
{
    // Read by the window and by tests after their own wait for the queued saveComplated, which a connectEnd()
    // slot does not stand in: the outcome is carried instead.
    const SaveOutcome &outcome = m_saveOutcome.read();
    switch (outcome.failure) {
    case SaveFailure::None:
        break;
    case SaveFailure::File:
        return failureText::forUser(outcome.errorNumber); // for 0 too, a sentence that says no cause was found
    case SaveFailure::Writer:
        return tr("the results hold text that a project file cannot store");
    case SaveFailure::Unforeseen:
        return tr("an unexpected error stopped the save");
    }
    return {};
}

void TOpenSaveThread::failSave(const SaveOutcome &outcome)
{
    m_saveOutcome = outcome;
    reportSaved(0);
}

void TOpenSaveThread::run()
{
    const auto failed = [this](const QString &what) {
        if (openMode)
            reportOpened(0, 0, 0);
        else
            failSave({ SaveFailure::Unforeseen, 0, what });
    };
    try {
        if (openMode) {
            splog_d(QStringLiteral("run()"));
            openDocument();
        } else if (saveMode) {
            saveDocument();
        }
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("[TOpenSaveThread]: std::exception: [%1].").arg(QString::fromUtf8(e.what())));
        failed(QString::fromUtf8(e.what()));
    } catch (...) {
        splog_d(QStringLiteral("[TOpenSaveThread]: Unknown exception."));
        failed(QString());
    }
}

void TOpenSaveThread::saveDocument()
{
    // Written beside the target and renamed only after every byte is on disk, so a failed save leaves the
    // previous project as it was; the writer keeps the system's error number for the box.
    CheckedSave file(savePath, CheckedSave::documentMode);
    if (!file.open(QIODevice::WriteOnly)) {
        const SaveOutcome failure { SaveFailure::File, file.error(), file.errorText() };
        qDebug() << "Failed to WriteOnly.";
        splog_d(QStringLiteral("Failed to WriteOnly! file=%1, error=%2").arg(savePath, failure.logText));
        failSave(failure);
        return;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(projectRootName);
    writer.writeAttribute(QStringLiteral("fileCount"), QString::number(fileCount));
    writer.writeAttribute(QStringLiteral("scanTime"), scanTime);
    writer.writeAttribute(QStringLiteral("version"), appVersion);
    writeGroups(writer);
    writer.writeEndElement();
    writer.writeEndDocument();

    // The writer fails of its own only on a character XML cannot hold, which writeGroups keeps every name clear of;
    // a write of the file that failed has the file's error number.
    const bool writerRefused = writer.hasError() && file.error() == 0;
    if (writer.hasError() || !file.commit()) {
        file.cancelWriting();
        SaveOutcome failure { writerRefused ? SaveFailure::Writer : SaveFailure::File, file.error(),
            writerRefused ? QStringLiteral("the XML writer refused a text") : file.errorText() };
        // As the settings box does: a write without an error number, or cut short, is explained by the state of
        // the folder where it can be (a full volume reads as no space).
        if (!writerRefused && (failure.errorNumber == 0 || failure.errorNumber == wholefile::writtenShort)) {
            const int state
                = failureText::folderStateError(QFileInfo(savePath).absolutePath(), 2 * file.bytesWritten() + 4096);
            if (state != 0)
                failure.errorNumber = state;
        }
        qDebug() << "Failed to write project." << failure.logText;
        splog_d(QStringLiteral("Failed to write project! file=%1, error=%2").arg(savePath, failure.logText));
        failSave(failure);
        return;
    }
    reportSaved(1);
}

void TOpenSaveThread::writeGroups(QXmlStreamWriter &writer)
{
    // One copy under one lock: the groups and their selection as they stood together.
    const GroupTables tables = TFileData::instance()->snapshot();
    const QHash<QString, QStringList> folders = GroupRules::folderPaths(tables.dirGroups);
    writer.writeStartElement(QStringLiteral("groups"));
    const auto writeGroup = [&](const QString &key, const QStringList &entries) {
        writer.writeStartElement(QStringLiteral("GroupItem"));
        writer.writeAttribute(QStringLiteral("GroupType"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("GroupFlag"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("key"), key);
        const QStringList selected = tables.selection.value(key);
        for (const QString &entry : entries) {
            writer.writeStartElement(QStringLiteral("Item"));
            // A file really named like a similar-image entry is itself, not the file its stripped name points at.
            const bool isSelected = selected.contains(GroupEntry::resolve(entry));
            writer.writeAttribute(QStringLiteral("selected"), isSelected ? QStringLiteral("1") : QStringLiteral("0"));
            if (ProjectEntryText::fitsText(entry)) {
                // A CR written raw comes back as LF, and the entry would name another file (or none).
                const QList<QStringView> lines = QStringView(entry).split(QLatin1Char('\r'));
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (i > 0)
                        writer.writeEntityReference(QStringLiteral("#13"));
                    writer.writeCharacters(lines.at(i).toString());
                }
            } else {
                writer.writeAttribute(
                    QLatin1String(ProjectEntryText::bytesAttribute), ProjectEntryText::percentEncoded(entry));
            }
            writer.writeEndElement();
        }
        writer.writeEndElement();
    };
    // By key: a hash's order changes with its seed and the order the stages' threads filled it, and the same
    // scan is to give the same file.
    QStringList fileKeys = tables.fileGroups.keys();
    fileKeys.sort();
    for (const QString &key : std::as_const(fileKeys))
        writeGroup(key, tables.fileGroups.value(key));
    QStringList folderKeys = tables.dirGroups.keys();
    folderKeys.sort();
    for (const QString &key : std::as_const(folderKeys))
        writeGroup(key, folders.value(key));
    writer.writeEndElement();
}
