// The life of one settings save's scratch folder, step by step: while it lives, no clean-up (this process's or
// another's) takes it, whatever QSettings has made of its copy; when it ends, by its end or by a kill, nothing
// of it stays once the next clean-up has run.
#include "settings/SettingsScratch.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
enum Step { Made, WrittenByQSettings, RenamedForCheck, Probed };

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Takes scratch to step; false where a step failed.
bool walkTo(SettingsScratch &scratch, const QString &folder, Step step)
{
    if (!scratch.make(folder, "preferences.cfg", "[Common]\nKept=1\n"))
        return false;
    if (step >= WrittenByQSettings) {
        QSettings settings(scratch.path(), QSettings::IniFormat);
        settings.setValue("Common/Written", 2);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    if (step >= RenamedForCheck && !scratch.renameForCheck())
        return false;
    return step < Probed || scratch.probe(4096) == 0;
}
} // namespace

class tst_SettingsScratch : public QObject
{
    Q_OBJECT
private slots:
    void lifeOfAFolder_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("killed"); // ended by SIGKILL rather than by its end
        const struct {
            const char *name;
            Step step;
        } steps[] = { { "made", Made }, { "written by QSettings", WrittenByQSettings },
            { "renamed for the check", RenamedForCheck }, { "probed after a failed write", Probed } };
        for (const auto &step : steps) {
            QTest::addRow("%s, ended", step.name) << int(step.step) << false;
            QTest::addRow("%s, killed", step.name) << int(step.step) << true;
        }
    }
    void lifeOfAFolder()
    {
        QFETCH(int, step);
        QFETCH(bool, killed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!killed) {
            {
                SettingsScratch scratch;
                QVERIFY2(walkTo(scratch, folder.path(), Step(step)), qPrintable(QString::number(scratch.error())));
                const QStringList made = entriesOf(folder.path());
                QCOMPARE(made.size(), 1);
                QVERIFY(made.first().startsWith(".preferences.cfg.lokvista-scratch-"));
                // Held: a clean-up now, as another instance's save would run it, leaves it as it is.
                SettingsScratch::removeAbandoned(folder.path(), "preferences.cfg");
                QCOMPARE(entriesOf(folder.path()), made);
                QByteArray bytes;
                QVERIFY(scratch.read(bytes));
                QVERIFY(bytes.contains("Kept=1"));
                QCOMPARE(bytes.contains("Written=2"), step >= WrittenByQSettings);
            }
            QCOMPARE(entriesOf(folder.path()), QStringList());
            return;
        }
        // A copy of this process walks to the step, says so, and waits to be killed.
        int ready[2];
        QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SettingsScratch scratch;
            const char state = walkTo(scratch, folder.path(), Step(step)) ? 'y' : 'n';
            if (::write(ready[1], &state, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char state = 0;
        const bool told = ::read(ready[0], &state, 1) == 1;
        ::close(ready[0]);
        SettingsScratch::removeAbandoned(folder.path(), "preferences.cfg");
        const QStringList whileAlive = entriesOf(folder.path());
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(told && state == 'y');
        QCOMPARE(whileAlive.size(), 1);
        QCOMPARE(entriesOf(folder.path()), whileAlive);
        SettingsScratch::removeAbandoned(folder.path(), "preferences.cfg");
        QCOMPARE(entriesOf(folder.path()), QStringList());
    }

    // A folder of the scratch's form that is not a scratch folder of this user (another user's, one holding a
    // subfolder, a file or a link under its name) is never removed nor written in; an empty one, left before its
    // holder was made, is removed.
    void onlyAbandonedFoldersGo()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString marked = folder.filePath(".preferences.cfg.lokvista-scratch-");
        QVERIFY(QDir().mkpath(marked + "NoHold"));
        QVERIFY(QDir().mkpath(marked + "SubDir/inner"));
        QFile file(marked + "AFile0");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(marked + "SubDir", marked + "ALink0"));
        QStringList kept { ".preferences.cfg.lokvista-scratch-SubDir", ".preferences.cfg.lokvista-scratch-AFile0",
            ".preferences.cfg.lokvista-scratch-ALink0" };
        if (::geteuid() == 0) {
            QVERIFY(QDir().mkpath(marked + "Nb0dY1"));
            QCOMPARE(::chown(QFile::encodeName(marked + "Nb0dY1").constData(), 65534, 65534), 0);
            kept << ".preferences.cfg.lokvista-scratch-Nb0dY1";
        }
        SettingsScratch::removeAbandoned(folder.path(), "preferences.cfg");
        kept.sort();
        QStringList left = entriesOf(folder.path());
        left.sort();
        QCOMPARE(left, kept);
        QCOMPARE(entriesOf(marked + "SubDir"), QStringList({ "inner" }));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsScratch)
#include "tst_SettingsScratch.moc"
