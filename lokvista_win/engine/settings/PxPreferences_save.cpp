// Saving the preferences, as a story: read the file as it is, compose the new text with QSettings in a scratch
// folder of the save's own (SettingsScratch), check it there, write it in place with our own writer
// (CheckedSave), and explain a failure.
//
// The scratch folder is made in the user's private runtime folder (memory on most systems), so that only our
// own writer writes on the settings' volume; where none can be made or written there, beside the file. A failure
// is told in the system's words where a call gave an error number; where QSettings failed, which gives none, a
// file of the scratch folder is written with as many bytes to learn it; failing that, the state of the
// settings' folder says why (SaveFailure). Runs on the GUI thread.
#include "PxPreferences.h"

#include "CheckedSave.h"
#include "ErrnoText.h"
#include "FailureText.h"
#include "PxPreferences_p.h"
#include "RegularFile.h"
#include "SettingsScratch.h"
#include "SharedHelpers.h"
#include "TLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace
{
// Read back from the INI file: numbers and booleans come back as text, an empty list as no value.
bool sameValue(const QVariant &back, const QVariant &meant)
{
    if (meant.metaType().id() == QMetaType::QStringList)
        return back.toStringList() == meant.toStringList();
    if (meant.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return back.isValid() && back.toInt() == meant.toInt();
    return back == meant || (back.metaType().id() == QMetaType::QString && back.toString() == meant.toString());
}

// Whether the INI file at path holds every key meant with its value, and in "map" no other key.
QString mismatchIn(const QString &path, const QHash<QString, QVariant> &meant, const QStringList &mapKeys)
{
    QSettings back(path, QSettings::IniFormat);
    back.allKeys();
    if (back.status() != QSettings::NoError)
        return QStringLiteral("the written file cannot be read back");
    for (auto it = meant.cbegin(); it != meant.cend(); ++it) {
        if (!back.contains(it.key()) || !sameValue(back.value(it.key()), it.value()))
            return QStringLiteral("the written file lacks %1 (the volume may be full)").arg(it.key());
    }
    back.beginGroup(PxPreferencesFile::mapGroup);
    QStringList written = back.childKeys();
    back.endGroup();
    written.sort();
    QStringList wanted = mapKeys;
    wanted.sort();
    return written == wanted ? QString() : QStringLiteral("the written file holds other priority folders");
}

// QSettings parses a group only when it is first asked for: every key is asked for.
bool parsesAsSettings(const QString &path)
{
    const QSettings settings(path, QSettings::IniFormat);
    settings.allKeys();
    return settings.status() == QSettings::NoError;
}

// About the size of the INI text QSettings writes for the values meant over previous: each line holds a key and
// its value's text, an enum value in a wrapper of its type's name.
qint64 textSize(const QByteArray &previous, const QHash<QString, QVariant> &meant)
{
    qint64 size = previous.size();
    for (auto it = meant.cbegin(); it != meant.cend(); ++it)
        size += it.key().size() + it.value().toStringList().join(QStringLiteral(", ")).toUtf8().size()
            + it.value().toString().toUtf8().size() + 64;
    return size;
}

} // namespace

bool PxPreferences::save(QString *error)
{
    SaveFailure failure;
    const bool saved = writeChecked(failure);
    if (!saved) {
        QString words = failure.code != 0 ? errnoText(failure.code) : QString();
        if (!failure.detail.isEmpty())
            words = words.isEmpty() ? failure.detail : words + QStringLiteral(": ") + failure.detail;
        splog_d(QStringLiteral("[PxPreferences]: writing %1 failed: %2").arg(settingsFile, words));
    }
    if (error)
        *error = saved ? QString() : failureText::forUser(failure.code);
    return saved;
}

bool PxPreferences::writeChecked(SaveFailure &failure)
{
    // Any failure leaves the file as it was.
    if (m_refused) {
        failure.code = wholefile::notRegularTarget;
        return false;
    }
    registerTypes();
    // Read-only by its mode as well as by this user's access, so that root too leaves it as its owner made it; a
    // link there by the rule of every save of ours.
    if (const int refused = wholefile::checkTarget(QFile::encodeName(settingsFile).toStdString(), CheckedSave::links)) {
        failure.code = refused;
        return false;
    }
    QByteArray previous;
    if (QFileInfo::exists(settingsFile)) {
        const RegularFile old(settingsFile);
        if (!old.isOpen() || !old.readAll(previous, PxPreferencesFile::maxSettingsBytes)) {
            failure.code = old.isNotRegular() ? wholefile::notRegularTarget : old.error();
            return false;
        }
    }
    QByteArray bytes;
    bool written = composeSettings(previous, bytes, failure);
    int error = 0;
    if (written && !writeFileChecked(settingsFile, bytes, CheckedSave::privateMode, &error)) {
        failure.code = error != 0 ? error : wholefile::writtenShort;
        written = false;
    }
    // A step that failed without an error number (QSettings gives a status only) is explained by the state
    // of the folder: a full volume reads as no space, not as a file cut short. A save needs room for the
    // scratch copy, QSettings' temporary and ours.
    if (!written && (failure.code == 0 || failure.code == wholefile::writtenShort)) {
        const int state = failureText::folderStateError(
            QFileInfo(settingsFile).absolutePath(), 3 * (std::max(previous.size(), bytes.size()) + 4096));
        if (state != 0)
            failure.code = state;
    }
    return written;
}

bool PxPreferences::composeSettings(const QByteArray &previous, QByteArray &bytes, SaveFailure &failure)
{
    const QString settingsFolder = QFileInfo(settingsFile).absolutePath();
    const QString fileName = QFileInfo(settingsFile).fileName();
    const QString runtime = privateRuntimeFolder();
    SettingsScratch::removeAbandoned(settingsFolder, fileName);
    if (!runtime.isEmpty() && runtime != settingsFolder) {
        SettingsScratch::removeAbandoned(runtime, fileName);
        SaveFailure there;
        if (composeIn(runtime, previous, bytes, there))
            return true;
        splog_d(QStringLiteral("[PxPreferences]: the settings cannot be composed in %1 (%2): they are composed "
                               "beside the file")
                    .arg(runtime, there.code != 0 ? errnoText(there.code) : there.detail));
    }
    return composeIn(settingsFolder, previous, bytes, failure);
}

bool PxPreferences::composeIn(
    const QString &folder, const QByteArray &previous, QByteArray &bytes, SaveFailure &failure)
{
    const QString fileName = QFileInfo(settingsFile).fileName();
    // Keys of other programs' versions stay, as when QSettings writes the file itself; a file that does not
    // parse would make QSettings refuse every save, so it is replaced by the values in use. (A fresh folder
    // for it: QSettings' cache would answer for the first.)
    auto scratch = std::make_unique<SettingsScratch>();
    bool made = scratch->make(folder, fileName, previous);
    if (made && !previous.isEmpty() && !parsesAsSettings(scratch->path())) {
        splog_d(QStringLiteral("[PxPreferences]: %1 cannot be read as settings: it is replaced by the settings "
                               "in use")
                    .arg(settingsFile));
        scratch = std::make_unique<SettingsScratch>();
        made = scratch->make(folder, fileName, QByteArray());
    }
    if (!made) {
        failure.code = scratch->error();
        failure.detail = QStringLiteral("no scratch copy can be made in %1").arg(folder);
        return false;
    }
    QHash<QString, QVariant> meant;
    QStringList mapKeys;
    {
        QSettings settings(scratch->path(), QSettings::IniFormat);
        saveObject(settings, QStringLiteral("Common"), ignoreListPreferences, &meant, &mapKeys);
        saveObject(settings, QStringLiteral("Duplicate_files"), selectionPreferences, &meant, &mapKeys);
        saveObject(settings, QStringLiteral("Similar_images"), generalPreferences, &meant, &mapKeys);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            failure.code = scratch->probe(textSize(previous, meant));
            failure.detail = QStringLiteral("QSettings could not write its copy in %1 (status %2)")
                                 .arg(folder)
                                 .arg(int(settings.status()));
            return false;
        }
    }
    // Read back under a name no QSettings has seen: under the one it wrote, its cache answers for the disk.
    if (!scratch->renameForCheck()) {
        failure.code = scratch->error();
        failure.detail = QStringLiteral("the copy in %1 cannot be renamed").arg(folder);
        return false;
    }
    failure.detail = mismatchIn(scratch->path(), meant, mapKeys);
    if (!failure.detail.isEmpty()) {
        failure.code = wholefile::writtenShort;
        return false;
    }
    if (!scratch->read(bytes)) {
        failure.code = scratch->error();
        failure.detail = QStringLiteral("the copy cannot be read");
        return false;
    }
    return true;
}
