#pragma once

#include "TestTree.h"
#include "project/TOpenSaveThread.h"
#include "store/TFileData.h"

#include <QHash>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

// Groups written as a project file holds them, each entry selected where selection names it, and opened as the
// program opens one: the store then holds the groups, and the record of the folders their entries were found in.
namespace projectfiles
{
inline bool openAsProject(
    const QString &file, const QHash<QString, QStringList> &groups, const QHash<QString, QStringList> &selection)
{
    QByteArray items;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        items += "<GroupItem key=\"" + group.key().toUtf8() + "\">";
        for (const QString &entry : group.value()) {
            items += "<Item selected=\"" + QByteArray(selection.value(group.key()).contains(entry) ? "1" : "0") + "\">"
                + entry.toHtmlEscaped().toUtf8() + "</Item>";
        }
        items += "</GroupItem>";
    }
    writeFile(file,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups>" + items
            + "</groups></QuorixLokvista>\n");
    TFileData::instance()->clear();
    TOpenSaveThread thread;
    QSignalSpy opened(&thread, &TOpenSaveThread::openProjectComplated);
    return thread.openProject(file) && thread.join(30000) && opened.count() == 1 && opened.at(0).at(0).toInt() == 1;
}
} // namespace projectfiles
