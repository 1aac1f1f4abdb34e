#pragma once

// Helpers for the foundation library's tests:
// - StderrCapture: what the library sends to its debugger output (standard error) while it lives.
// - Scenarios: KV_SCENARIO(name) { ... } defines code that runScenario() runs in a fresh child process of
//   the same test executable (its own statics, its own exit), with the environment it is given.
//   A test file using them ends with KV_TEST_MAIN(tst_Class) instead of QTEST_GUILESS_MAIN.
// - LocaleFolder: a locale compiled with localedef into a private folder, for LOCPATH.
// - sharedObjectPath: where a shared block, its lock or its register stands in /dev/shm.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace KvTest
{
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // What was written so far; capturing goes on.
    QByteArray text() const;

private:
    int m_saved = -1;
    int m_file = -1;
};

using Scenario = int (*)(const QStringList &arguments);

struct ScenarioRegistrar {
    ScenarioRegistrar(const char *name, Scenario scenario);
};

struct ScenarioResult {
    bool finished = false; // false: it crashed or hung
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the named scenario in a child process and waits for it (two minutes at most).
ScenarioResult runScenario(const QString &name, const QStringList &arguments = {},
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// main(): a scenario when the process was started for one, else the test class.
int dispatch(int argc, char **argv, const std::function<int(int, char **)> &tests);

// "/dev/shm/<stem>.<uid>[.<$KV_SHM_SUFFIX>]": the block is "Name", its lock "NameSemaphore", its
// register the block's path plus ".lock".
QString sharedObjectPath(const QString &stem);

// True in builds with the libraries' test hooks (KV_TEST_HOOKS): the load-time block then has a name of the
// run's own ($KV_SHM_SUFFIX), system facts come from a fake root ($KV_SYSTEM_ROOT), and the like. Without
// them every test process, and a running program of the user, share one block, and the machine is read.
bool testHooks();

// A variable of the environment set for as long as it lives, from "NAME=value"; nothing for an empty one.
class ScopedVariable
{
public:
    explicit ScopedVariable(const QByteArray &assignment)
        : m_name(assignment.left(assignment.indexOf('=')))
    {
        if (!m_name.isEmpty())
            qputenv(m_name.constData(), assignment.mid(m_name.size() + 1));
    }
    ~ScopedVariable()
    {
        if (!m_name.isEmpty())
            qunsetenv(m_name.constData());
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    QByteArray m_name;
};

class LocaleFolder
{
public:
    // Compiles e.g. ("de_DE", "UTF-8") as "de_DE.UTF-8"; false with *error set when localedef fails.
    bool make(const QString &locale, const QString &charmap, QString *error);
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
} // namespace KvTest

#define KV_SCENARIO(name)                                                                                              \
    static int kvScenario_##name(const QStringList &arguments);                                                        \
    static const KvTest::ScenarioRegistrar kvScenarioRegistrar_##name(#name, &kvScenario_##name);                      \
    static int kvScenario_##name([[maybe_unused]] const QStringList &arguments)

// Inside a scenario: returns 1 (and says which check) when the condition does not hold.
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);                               \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (false)

// For a test that needs a hook (what: why, a string literal): skipped with the reason where it is missing.
#define KV_NEEDS_TEST_HOOKS(what)                                                                                      \
    do {                                                                                                               \
        if (!KvTest::testHooks())                                                                                      \
            QSKIP(what ": only a build with KV_TEST_HOOKS has it");                                                    \
    } while (false)

#define KV_TEST_MAIN(TestObject)                                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return KvTest::dispatch(argc, argv, [](int count, char **values) {                                             \
            QCoreApplication app(count, values);                                                                       \
            TestObject test;                                                                                           \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return QTest::qExec(&test, count, values);                                                                 \
        });                                                                                                            \
    }
