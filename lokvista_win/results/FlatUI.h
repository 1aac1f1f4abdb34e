#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QSlider;
class QSpinBox;

// Flat style sheets for standard input widgets. Each builder replaces the widget's whole sheet; colours
// go in verbatim (any form Qt style sheets accept). The builders run on the GUI thread; instance() may be
// called from any thread.
class FlatUI : public QObject
{
    Q_OBJECT

public:
    // The process-wide instance, made on first use; never null.
    static FlatUI *instance();
    // Deletes the instance (the results window does so when it closes); the next instance() makes a new one.
    static void deleteInstance();

    ~FlatUI() override;

    void setLineEditStyle(
        QLineEdit *edit, int radius, int borderWidth, const QString &normalColor, const QString &focusColor);
    void setSpinBoxStyle(
        QSpinBox *spin, int radius, int borderWidth, const QString &normalColor, const QString &focusColor);
    void setComboBoxStyle(
        QComboBox *box, int radius, int borderWidth, const QString &normalColor, const QString &focusColor);
    void setProgressBarStyle(QProgressBar *bar, const QString &normalColor, const QString &chunkColor);
    void setSliderStyle(
        QSlider *slider, const QString &normalColor, const QString &grooveColor, const QString &handleColor);

private:
    FlatUI();
};
