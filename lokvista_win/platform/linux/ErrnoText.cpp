/*
 * Turns an errno value into a QString through wholefile::describe's text.
 */
#include "ErrnoText.h"

#include "WholeFile.h"

QString errnoText(int code)
{
    return QString::fromStdString(wholefile::describe(code));
}
