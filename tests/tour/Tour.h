#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

// The program's tour: every window and widget put in one of its states with fixture data and grabbed to
// a PNG named "<area>-<state>.png". One source file of states per area (states_<area>.cpp) registers
// its states with TOUR_STATE; the runner (tour_main.cpp) renders them, scripts/screenshots.sh runs it
// under Xvfb and tst_Tour runs it offscreen.
namespace Tour
{
struct Context {
    // A fresh, empty folder for this state's fixture files; removed after the state.
    QString dataDir;
};

struct State {
    // "<area>-<state>": lower case with hyphens, without ".png".
    QString name;
    std::function<QImage(const Context &)> render;
    // Also rendered at device pixel ratio 2 (QT_SCALE_FACTOR=2) as "<name>@2x.png".
    bool hidpi = false;
    // The screen the state needs; empty for the default 1920 x 1080.
    QSize screen;
};

bool add(const QString &name, const std::function<QImage(const Context &)> &render, bool hidpi = false,
    const QSize &screen = QSize());
const QList<State> &states();

// The time every fixture file gets, so pictures that show dates never change.
QDateTime fixedTime();
// Writes a file with the fixed time (or the given one); parents are made.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &time = fixedTime());

// A state that cannot reach the moment its picture shows fails instead of acting on a window in another state:
// what it saw goes to the runner, which names the state, writes no picture and counts it failed. The first
// failure of a state is the one told; the state returns as soon as it can (its picture is not used).
void fail(const QString &what);
bool failed();

// Lets events run until done() holds (true), for at most ms milliseconds, or until the state has failed
// (false). done() is asked between turns of the loop, never in the middle of one.
bool waitUntil(const std::function<bool()> &done, int ms);

// Runs a state and closes what it left open, watched: a modal box or menu that holds the state in an event loop
// of its own (nothing of the state ran for a few seconds) is answered (its escape button, else rejected or
// closed) and the state fails with the box's title and text; a state still running after some minutes ends the
// tour with its name. The picture, or a null one with why set.
QImage render(const State &state, const Context &context, QString *why);

// Shows the widget, lets it lay out and paint, and grabs it at its own size. Widgets that open menus or
// boxes grab those through grabTopLevel instead.
QImage grab(QWidget *widget);
// Lets pending events (layouts, queued calls, timers due now) run for at most ms milliseconds.
void settle(int ms = 50);
// The whole screen area covered by top-level windows that are visible, composed into one picture:
// for a menu or a message box shown over a window.
QImage grabTopLevels();
} // namespace Tour

#define TOUR_CONCAT2(a, b) a##b
#define TOUR_CONCAT(a, b) TOUR_CONCAT2(a, b)
// TOUR_STATE("area-state", [](const Tour::Context &ctx) { ...; return Tour::grab(&w); }, hidpi, screen)
#define TOUR_STATE(...) static const bool TOUR_CONCAT(tourState_, __LINE__) = Tour::add(__VA_ARGS__)
