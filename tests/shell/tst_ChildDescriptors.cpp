// What a process the program starts gets of the program's descriptors: none. The program is built as main()
// builds it (descriptor limit, daily log, crash reporter, main window and its services), scans a tree and removes
// the selected copy by each method; at the removal's act a child is started as the desktop's opener is started
// (QProcess, detached), and has a process of its own list the child's descriptors. Whatever this test was itself
// given by whoever started it (ctest, a terminal, a CI runner) is not the program's and is left out.
#include "MainWindowFixtures.h"

#include "Startup.h"
#include "removal/RemovalTestHook.h"
#include "settings/PxPreferences.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>
#include <map>

#include <dirent.h>
#include <unistd.h>

using namespace mainwindowfixtures;

namespace
{
using Descriptors = std::map<int, QByteArray>; // number -> what it names

// This process's descriptors as main() found them, before anything of the program was made.
Descriptors &given()
{
    static Descriptors descriptors;
    return descriptors;
}

// Plain POSIX: this runs before the application object exists.
Descriptors ownDescriptors()
{
    Descriptors descriptors;
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return descriptors;
    const int own = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = ::atoi(entry->d_name);
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(own, entry->d_name, target, sizeof target);
        if (fd != own && length > 0)
            descriptors[fd] = QByteArray(target, qsizetype(length));
    }
    ::closedir(folder);
    return descriptors;
}

// The shell lists its own descriptors through find, a process of its own, which writes the list itself: a
// redirection would have the shell open the file and keep a copy of what it replaced.
const QString listing = QStringLiteral(
    "find /proc/$$/fd -mindepth 1 -maxdepth 1 -fprintf \"$0.part\" '%f %l\\n' && mv \"$0.part\" \"$0\"");
} // namespace

class tst_ChildDescriptors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aChildHoldsNoneOfTheProgramsDescriptors_data();
    void aChildHoldsNoneOfTheProgramsDescriptors();

private:
    QuietKeepAwake m_keepAwake;
};

void tst_ChildDescriptors::initTestCase()
{
    setKeepAwakeOverride(&m_keepAwake);
}

void tst_ChildDescriptors::cleanupTestCase()
{
    setKeepAwakeOverride(nullptr);
}

void tst_ChildDescriptors::init()
{
    resetProgram();
}

void tst_ChildDescriptors::cleanup()
{
    removalTest::hook = nullptr;
    resetProgram();
}

void tst_ChildDescriptors::aChildHoldsNoneOfTheProgramsDescriptors_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("to the trash") << int(PxIgnoreListPreferences::moveToTrash);
    QTest::newRow("for good") << int(PxIgnoreListPreferences::removePermanently);
    QTest::newRow("moved to a folder") << int(PxIgnoreListPreferences::moveToFolder);
}

void tst_ChildDescriptors::aChildHoldsNoneOfTheProgramsDescriptors()
{
#ifndef LV_TEST_HOOKS
    QSKIP("needs the removal's test hook (a build with LV_TEST_HOOKS)");
#else
    QFETCH(int, method);
    QTemporaryDir tree;
    QTemporaryDir moved;
    PxIgnoreListPreferences *preferences = PxPreferences::instance()->ignoreListPreferences;
    const auto before = std::make_pair(preferences->RemovealMethod, preferences->TrashFolder);
    preferences->RemovealMethod = PxIgnoreListPreferences::PxRemovalMethod(method);
    preferences->TrashFolder = moved.path();
    PxPreferences::instance()->generalPreferences->hasSimilar = false;
    const auto restore = qScopeGuard([before] {
        PxIgnoreListPreferences *preferences = PxPreferences::instance()->ignoreListPreferences;
        std::tie(preferences->RemovealMethod, preferences->TrashFolder) = before;
        PxPreferences::instance()->generalPreferences->hasSimilar = true;
    });
    for (const char *folder : { "one", "two" }) {
        QDir().mkpath(tree.filePath(folder));
        QFile file(tree.filePath(QString("%1/report.pdf").arg(folder)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'r')) == 4096);
    }
    const QString list = tree.filePath("descriptors");

    MainWindow window(QStringList { "QuorixLokvista" });
    QVERIFY(scanFolder(window, tree.path()));
    ResultForm *form = shownResults();
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(form->isLoaded(), 20000);

    static std::atomic_bool started;
    static QString output;
    started = false;
    output = list;
    removalTest::hook = [](removalTest::Step step, const QString &) {
        if (step == removalTest::BeforeAct && !started.exchange(true))
            QProcess::startDetached(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), listing, output });
    };
    QSignalSpy removed(form, &ResultForm::deletionApplied);
    {
        ModalScript script({ ModalScript::press(QMessageBox::Yes) });
        QTest::mouseClick(form->findChild<QPushButton *>("btn_delete"), Qt::LeftButton);
        QVERIFY(removed.count() > 0 || removed.wait(30000));
    }
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(list), 30000);

    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList leaked;
    int lines = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        ++lines;
        const qsizetype space = line.indexOf(' ');
        bool number = false;
        const int fd = line.left(space).toInt(&number);
        QVERIFY2(number && space > 0, line.constData());
        const QByteArray target = line.mid(space + 1);
        if (fd <= STDERR_FILENO)
            continue;
        const auto it = given().find(fd);
        if (it == given().end() || it->second != target)
            leaked << QStringLiteral("%1 -> %2").arg(fd).arg(QString::fromUtf8(target));
    }
    // The listing worked: the child has its standard streams at least.
    QVERIFY(lines >= 3);
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1String("; "))));
#endif
}

// main() as the program's: everything the program opens at its start is open when the child is made.
int main(int argc, char *argv[])
{
    given() = ownDescriptors();
    Startup::beforeApplication();
    QApplication app(argc, argv);
    Startup::prepareApplication(app);
    tst_ChildDescriptors test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int code = QTest::qExec(&test, argc, argv);
    Startup::stopCrashReporter();
    return code;
}

#include "tst_ChildDescriptors.moc"
