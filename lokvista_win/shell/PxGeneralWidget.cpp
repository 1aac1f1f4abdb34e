#include "PxGeneralWidget.h"

#include "ui_PxGeneralWidget.h"

#include "FlatUI.h"
#include "StoredValue.h"

PxGeneralWidget::PxGeneralWidget()
    : QWidget(nullptr)
    , ui(new Ui::Genernal)
{
    ui->setupUi(this);
    refresh();
    FlatUI::instance()->setSpinBoxStyle(ui->spinImageWH, 5, 1, QStringLiteral("#DCE4EC"), QStringLiteral("#3498DB"));
}

PxGeneralWidget::~PxGeneralWidget() = default;

void PxGeneralWidget::refresh()
{
    // Each control that changes runs its slot, which writes the value back into the working copy.
    ui->chkEnableSimilar->setChecked(preferences.hasSimilar);

    // Cut, not rounded; the label shows where the slider really stands.
    ui->hsSimilarity->setValue(static_cast<int>(preferences.SimilarityValue));
    ui->lblSimilarity->setText(QStringLiteral("%1%").arg(ui->hsSimilarity->value()));
    ui->hsFeatures->setValue(static_cast<int>(preferences.FeaturesValue));
    ui->lblSimilarity_2->setText(QStringLiteral("%1%").arg(ui->hsFeatures->value()));

    ui->chkSelectedSimilar->setChecked(preferences.selectedSimilar);
    on_chkSelectedSimilar_stateChanged(ui->chkSelectedSimilar->checkState());

    switch (storedValue(preferences.selectionHint)) {
    case PxSelectionPreferences::selectHighQuality:
        ui->rbHighQuality->setChecked(true);
        break;
    case PxSelectionPreferences::selectLowQuality:
        ui->rbLowQuality->setChecked(true);
        break;
    case PxSelectionPreferences::selectHighResolution:
        ui->rbHighResolution->setChecked(true);
        break;
    case PxSelectionPreferences::selectLowResolution:
        ui->rbLowResolution->setChecked(true);
        break;
    default:
        // A rule without a button here is shown as the duplicates' rule and stored as it, also when
        // that button was checked already and so runs no slot.
        ui->rbFollowDuplicateRules->setChecked(true);
        preferences.selectionHint = PxSelectionPreferences::autoSelect;
        break;
    }

    switch (storedValue(preferences.algorithmHint)) {
    case PxSelectionPreferences::rbPhash:
        ui->rbPhash->setChecked(true);
        break;
    case PxSelectionPreferences::rbHistogram:
        ui->rbHistogram->setChecked(true);
        break;
    default:
        ui->rbSmart->setChecked(true);
        preferences.algorithmHint = PxSelectionPreferences::rbSmart;
        break;
    }

    ui->chkFeatures->setChecked(preferences.isAddFeatures);
    ui->chkImageType->setChecked(preferences.isImageType);
    ui->chkImageWH->setChecked(preferences.isImageSize);
    ui->spinImageWH->setValue(preferences.imageMinSize);

    // The slots above ran only for check boxes whose state changed, so a stored "off" that met an
    // unchecked box left its controls enabled. The states are applied here as a whole: with the
    // function off everything below it is disabled, with it on each check box governs its own controls.
    setSimilarControlsEnabled(preferences.hasSimilar);
    if (preferences.hasSimilar) {
        ui->hsFeatures->setEnabled(ui->chkFeatures->isChecked());
        ui->spinImageWH->setEnabled(ui->chkImageWH->isChecked());
        setRuleButtonsEnabled(ui->chkSelectedSimilar->isChecked());
    }

    // Within the settings window the tab's layout sizes the page: a size of its own would stand until the
    // next relayout, which a second opening of an unchanged window never brings, and cut the texts off.
    if (isWindow())
        adjustSize();
}

void PxGeneralWidget::retranslate()
{
    ui->retranslateUi(this);
}

void PxGeneralWidget::setSimilarControlsEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *> { ui->hsSimilarity, ui->chkSelectedSimilar,
             ui->rbFollowDuplicateRules, ui->rbHighResolution, ui->rbLowResolution, ui->rbHighQuality, ui->rbLowQuality,
             ui->chkFeatures, ui->chkImageType, ui->chkImageWH, ui->spinImageWH, ui->hsFeatures, ui->rbPhash,
             ui->rbHistogram, ui->rbSmart })
        control->setEnabled(enabled);
}

void PxGeneralWidget::setRuleButtonsEnabled(bool enabled)
{
    for (QRadioButton *rule :
        { ui->rbFollowDuplicateRules, ui->rbHighResolution, ui->rbLowResolution, ui->rbHighQuality, ui->rbLowQuality })
        rule->setEnabled(enabled);
}

void PxGeneralWidget::on_hsSimilarity_valueChanged(int value)
{
    preferences.SimilarityValue = static_cast<float>(value);
    ui->lblSimilarity->setText(QString::number(value) + QLatin1Char('%'));
}

void PxGeneralWidget::on_rbFollowDuplicateRules_toggled(bool checked)
{
    if (checked)
        preferences.selectionHint = PxSelectionPreferences::autoSelect;
}

void PxGeneralWidget::on_rbHighResolution_toggled(bool checked)
{
    if (checked)
        preferences.selectionHint = PxSelectionPreferences::selectHighResolution;
}

void PxGeneralWidget::on_rbLowResolution_toggled(bool checked)
{
    if (checked)
        preferences.selectionHint = PxSelectionPreferences::selectLowResolution;
}

void PxGeneralWidget::on_rbHighQuality_toggled(bool checked)
{
    if (checked)
        preferences.selectionHint = PxSelectionPreferences::selectHighQuality;
}

void PxGeneralWidget::on_rbLowQuality_toggled(bool checked)
{
    if (checked)
        preferences.selectionHint = PxSelectionPreferences::selectLowQuality;
}

void PxGeneralWidget::on_chkSelectedSimilar_stateChanged(int arg1)
{
    preferences.selectedSimilar = arg1 != Qt::Unchecked;
    setRuleButtonsEnabled(preferences.selectedSimilar);
}

void PxGeneralWidget::on_chkEnableSimilar_stateChanged(int arg1)
{
    preferences.hasSimilar = arg1 != Qt::Unchecked;
    setSimilarControlsEnabled(preferences.hasSimilar);
}

void PxGeneralWidget::on_hsFeatures_valueChanged(int value)
{
    preferences.FeaturesValue = static_cast<float>(value);
    ui->lblSimilarity_2->setText(QString::number(value) + QLatin1Char('%'));
}

void PxGeneralWidget::on_chkFeatures_stateChanged(int arg1)
{
    preferences.isAddFeatures = arg1 != Qt::Unchecked;
    ui->hsFeatures->setEnabled(preferences.isAddFeatures);
}

void PxGeneralWidget::on_chkImageWH_stateChanged(int arg1)
{
    preferences.isImageSize = arg1 != Qt::Unchecked;
    ui->spinImageWH->setEnabled(preferences.isImageSize);
}

void PxGeneralWidget::on_chkImageType_stateChanged(int arg1)
{
    preferences.isImageType = arg1 != Qt::Unchecked;
}

void PxGeneralWidget::on_spinImageWH_valueChanged(int arg1)
{
    preferences.imageMinSize = arg1;
}

void PxGeneralWidget::on_rbSmart_toggled(bool checked)
{
    if (checked)
        preferences.algorithmHint = PxSelectionPreferences::rbSmart;
}

void PxGeneralWidget::on_rbHistogram_toggled(bool checked)
{
    if (checked)
        preferences.algorithmHint = PxSelectionPreferences::rbHistogram;
}

void PxGeneralWidget::on_rbPhash_toggled(bool checked)
{
    if (checked)
        preferences.algorithmHint = PxSelectionPreferences::rbPhash;
}
