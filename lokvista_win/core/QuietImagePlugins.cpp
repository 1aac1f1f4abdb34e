/*
 * Puts a category filter in front of Qt's logging that mutes the image-reading categories at each
 * level below fatal.
 */
#include "QuietImagePlugins.h"

#include <QLoggingCategory>

#include <atomic>
#include <cstring>

namespace
{
std::atomic<QLoggingCategory::CategoryFilter> previousFilter { nullptr };

void filter(QLoggingCategory *category)
{
    // The earlier filter goes first, so that for the image categories the switch-off below has the
    // last word.
    if (const QLoggingCategory::CategoryFilter previous = previousFilter.load(std::memory_order_acquire))
        previous(category);
    const char *name = category->categoryName();
    // qt.svg is the SVG module's one category, its plug-in's and its renderer's alike.
    const bool svg = std::strncmp(name, "qt.svg", 6) == 0 && (name[6] == '\0' || name[6] == '.');
    if (std::strncmp(name, "qt.gui.imageio", 14) == 0 || std::strncmp(name, "qt.imageformats", 15) == 0 || svg) {
        for (const QtMsgType type : { QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg })
            category->setEnabled(type, false);
    }
}
} // namespace

void quietImagePlugins()
{
    static std::atomic_bool installed { false };
    // A second install would get filter itself back as the previous one, and it would then call
    // itself without end.
    if (installed.exchange(true))
        return;
    previousFilter.store(QLoggingCategory::installFilter(filter), std::memory_order_release);
}
