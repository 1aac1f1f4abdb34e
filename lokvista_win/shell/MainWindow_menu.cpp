// The main window's system menu, the language switch and the re-translation it triggers.
#include "MainWindow.h"

#include "FailureText.h"
#include "LanguageGlobals.h"
#include "QAbout.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "Startup.h"
#include "TLogger.h"
#include "ui_MainWindow.h"

#include <Mirtavel/IKvUpdatesService.h>

#include <QAction>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace
{
// The submenu lists the languages by the bytes of their own UTF-8 names: Deutsch first, 日本語 last.
QList<LanguageInfo> languagesInMenuOrder()
{
    QList<LanguageInfo> languages = languageTable();
    std::sort(languages.begin(), languages.end(),
        [](const LanguageInfo &a, const LanguageInfo &b) { return std::strcmp(a.nativeName, b.nativeName) < 0; });
    return languages;
}

int savedLanguage()
{
    return QSettings(appBrand, appDisplayName).value(QStringLiteral("Language"), 1).toInt();
}

// Stores the language for the next start. The reason in the user's language when the store cannot keep it:
// QSettings gives a status and no error number, so the state of its folder tells why.
QString storeLanguage(int code, QString *folder)
{
    QSettings settings(appBrand, appDisplayName);
    settings.setValue(QStringLiteral("Language"), code);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return QString();
    const QFileInfo file(settings.fileName());
    *folder = file.absolutePath();
    // Room for the file, QSettings' temporary and its lock file.
    return failureText::forUser(failureText::folderStateError(*folder, 2 * (file.size() + 4096)));
}

// Addresses and folders go to the desktop as one argument each; nothing of them reaches a shell.
void openOnDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
} // namespace

void MainWindow::initSystemMenu()
{
    m_sysMenu = new QMenu(this);
    m_sysMenu->setWindowFlags(m_sysMenu->windowFlags() | Qt::FramelessWindowHint);
    m_sysMenu->setObjectName(QStringLiteral("sysMenu"));

    m_actOpenProject = new QAction();
    m_actSaveProject = new QAction();
    m_actLanguage = new QAction();
    m_actShowLog = new QAction();
    m_actUserGuide = new QAction();
    m_actFaq = new QAction();
    m_actSupport = new QAction();
    m_actCheckUpdates = new QAction();
    m_actAbout = new QAction();
    m_actNew = new QAction();
    const std::pair<QAction *, int> data[]
        = { { m_actOpenProject, 6 }, { m_actSaveProject, 7 }, { m_actShowLog, 10 }, { m_actUserGuide, 1 },
              { m_actFaq, 2 }, { m_actSupport, 3 }, { m_actCheckUpdates, 5 }, { m_actAbout, 4 }, { m_actNew, 8 } };
    for (const auto &[action, value] : data) {
        action->setData(value);
        connect(action, &QAction::triggered, this, &MainWindow::onSystemMenuEvent);
    }
    m_actSaveProject->setEnabled(false);
    m_actNew->setEnabled(false);

    m_sysMenu->addAction(m_actOpenProject);
    m_sysMenu->addAction(m_actSaveProject);
    m_sysMenu->addSeparator();
    m_sysMenu->addAction(m_actLanguage);
    m_sysMenu->addSeparator();
    m_sysMenu->addAction(m_actShowLog);
    m_sysMenu->addAction(m_actUserGuide);
    m_sysMenu->addAction(m_actFaq);
    m_sysMenu->addAction(m_actSupport);
    m_sysMenu->addAction(m_actCheckUpdates);
    m_sysMenu->addSeparator();
    m_sysMenu->addAction(m_actAbout);
    ui->btn_menu->setMenu(m_sysMenu);

    m_languageMenu = new QMenu(this);
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));
    for (const LanguageInfo &language : languagesInMenuOrder()) {
        QAction *action = m_languageMenu->addAction(QString::fromUtf8(language.nativeName));
        action->setData(language.code);
        connect(action, &QAction::triggered, this, &MainWindow::languageSwitch);
    }
    m_actLanguage->setMenu(m_languageMenu);
    initLanguageChecks(m_languageMenu);
    // The texts come last, so the menu and the re-translation share one place that sets them.
    retranslateMenu();
}

void MainWindow::retranslateMenu()
{
    m_actOpenProject->setText(tr("Open Project"));
    m_actSaveProject->setText(tr("Save Project"));
    m_actLanguage->setText(tr("Language"));
    m_actShowLog->setText(tr("Show Log in File Manager"));
    m_actUserGuide->setText(tr("User Guide"));
    m_actFaq->setText(tr("Product FAQ"));
    m_actSupport->setText(tr("Feedback and Support"));
    m_actCheckUpdates->setText(tr("Check for Updates"));
    m_actAbout->setText(tr("About"));
    m_actNew->setText(tr("New"));
}

void MainWindow::initLanguageChecks(QMenu *menu)
{
    const int code = savedLanguage();
    QAction *match = nullptr;
    for (QAction *action : menu->actions()) {
        action->setCheckable(true);
        if (action->data().toInt() == code)
            match = action;
    }
    if (match)
        checkLanguageAction(match);
}

void MainWindow::checkLanguageAction(QAction *action)
{
    if (!m_languageMenu)
        return;
    for (QAction *each : m_languageMenu->actions())
        each->setChecked(false);
    if (action)
        action->setChecked(true);
}

void MainWindow::onSystemMenuEvent()
{
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    switch (action->data().toInt()) {
    case 1:
        openOnDesktop(QUrl(appUserGuideUrl));
        break;
    case 2:
        openOnDesktop(QUrl(appFaqUrl));
        break;
    case 3:
        openOnDesktop(QUrl(appSupportUrl));
        break;
    case 4:
        // The box deletes itself when it closes (exec() ends by deleting it).
        (new QAbout(this))->exec();
        break;
    case 5:
        // The service needs the product's record to ask for a newer version.
        startServices();
        Mirtavel::IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
        break;
    case 6:
        openProjectDialog();
        break;
    case 7:
        saveProjectDialog();
        break;
    case 8:
        newScan();
        break;
    case 10:
        openOnDesktop(QUrl::fromLocalFile(Startup::dataFolder() + QStringLiteral("Log")));
        break;
    default:
        break;
    }
}

void MainWindow::languageSwitch()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // The product libraries first get the language of the start, then the new one, as they would later.
    startServices();
    checkLanguageAction(action);
    qDebug() << action->text();

    // A text outside the table is code 0, which every mapping treats as English.
    const int code = languageCodeOfName(action->text());
    const auto libraryCode = static_cast<Mirtavel::KvLanguageCode>(languageInfo(code).libraryCode);

    switchLanguage(code);
    QString folder;
    const QString failure = storeLanguage(code, &folder);
    retranslate();
    applyServiceLanguage(libraryCode);
    if (failure.isEmpty())
        return;
    splog_d(QStringLiteral("[MainWindow]: the language %1 cannot be stored in %2: %3").arg(code).arg(folder, failure));
    // Said in the language just chosen, which is in use until the program ends.
    QMessageBox box(QMessageBox::Warning, tr("Language not saved"),
        tr("The language could not be saved in %1: %2. The choice holds for this run only.")
            .arg(QDir::toNativeSeparators(folder), failure),
        QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::retranslate()
{
    ui->lab_scanImgbg_3->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/resource/") + noDuplicatesBgName)));
    ui->lab_scanImgbg_3->update();

    ui->lab_progress_info->setText(tr("Files Scanned"));
    ui->lab_info_4->setText(tr("Duplicates Found"));
    ui->lab_info_6->setText(tr("Found"));

    setScanMode(m_scanMode);
    if (m_resultState == NothingFound)
        ui->btn_scan->setEnabled(false);
    // Mode 1 disables "Scan" for an empty list; with folders listed it must stay usable, and the counter
    // line is said again in the new language.
    if (m_scanMode == ModeIdle)
        updateFolderCount();

    setTitle();
    retranslateMenu();
    emit retranslateSignal();
}
