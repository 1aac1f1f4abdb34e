#pragma once

#include "settings/PxPreferences.h"

#include <QWidget>

#include <memory>

namespace Ui
{
class Genernal;
}

// The settings window's "Similar images" tab: whether similar images are looked for, the algorithm, the
// two thresholds, the type and aspect filters and the selection rule. It edits a working copy only; the
// settings window copies that into the preferences singleton on OK or Default. GUI thread only.
class PxGeneralWidget : public QWidget
{
    Q_OBJECT

public:
    PxGeneralWidget();
    ~PxGeneralWidget() override;

    // Every control from the working copy, with the enabled states that copy implies.
    void refresh();
    void retranslate();

private:
    std::unique_ptr<Ui::Genernal> ui;

public:
    PxGenernalPreferences preferences;

private slots:
    void on_hsSimilarity_valueChanged(int value);
    void on_rbFollowDuplicateRules_toggled(bool checked);
    void on_rbHighResolution_toggled(bool checked);
    void on_rbLowResolution_toggled(bool checked);
    void on_rbHighQuality_toggled(bool checked);
    void on_rbLowQuality_toggled(bool checked);
    void on_chkSelectedSimilar_stateChanged(int arg1);
    void on_chkEnableSimilar_stateChanged(int arg1);
    void on_hsFeatures_valueChanged(int value);
    void on_chkFeatures_stateChanged(int arg1);
    void on_chkImageWH_stateChanged(int arg1);
    void on_chkImageType_stateChanged(int arg1);
    void on_spinImageWH_valueChanged(int arg1);
    void on_rbSmart_toggled(bool checked);
    void on_rbHistogram_toggled(bool checked);
    void on_rbPhash_toggled(bool checked);

private:
    void setSimilarControlsEnabled(bool enabled);
    void setRuleButtonsEnabled(bool enabled);
};
