#pragma once

#include <QLayout>
#include <QWidget>

// Brings the sizes of every widget and layout under root up to date, innermost first. Layouts and their
// cached size hints are refreshed by events that only shown widgets get, so right after a retranslation the
// pages of a hidden window (or its hidden tabs) still report the sizes of the old words; a size fitted from
// them cuts the new words off.
inline void refreshLayouts(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    // Each widget is listed before its children: walked backwards, children come first.
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        (*it)->updateGeometry();
        if (QLayout *layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}
