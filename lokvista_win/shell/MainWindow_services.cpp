// The main window's hand-over to the product libraries (update service, localization manager), the crash
// reporter's user, the daily usage event and the notice after a run that died during a deletion.
#include "MainWindow.h"

#include "CrashReporter.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "Startup.h"
#include "TLogger.h"
#include "UsageAnalytics.h"
#include "removal/RemovalLock.h"
#include "settings/PxPreferences.h"

#include <Mirtavel/IKvLocalizationMgr.h>
#include <Mirtavel/IKvProductMeta.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

void MainWindow::startServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    Startup::requestKeepAwake();
    for (const QString &line : Startup::systemLines())
        splog_d(line);
    initProductServices();
    setupCrashReporterUser();
}

void MainWindow::initProductServices()
{
    const QString logFolder = Startup::dataFolder() + QStringLiteral("Log");
    if (!QDir(logFolder).exists() && !QDir().mkpath(logFolder))
        qDebug() << "Failed to create writable directory:" << logFolder;

    const int language = QSettings(appBrand, appDisplayName).value(QStringLiteral("Language"), 1).toInt();
    const auto code = static_cast<Mirtavel::KvLanguageCode>(languageInfo(language).libraryCode);

    m_productMeta = Mirtavel::IKvProductMeta::MallocProductMeta(appProductId.toStdString());
    m_productMeta->SetVersion(appVersion.toStdString());
    m_productMeta->SetCompanyName(appBrand.toStdString());
    Mirtavel::IKvUpdatesService::Shared()->SetProductMeta(m_productMeta, true);
    Mirtavel::IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(code);
    registerInstallHandler();
}

void MainWindow::applyServiceLanguage(Mirtavel::KvLanguageCode code)
{
    if (m_productMeta)
        Mirtavel::IKvUpdatesService::Shared()->SetProductMeta(m_productMeta->Clone(), true);
    Mirtavel::IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(code);
}

void MainWindow::registerInstallHandler()
{
    // The service outlives the window: the destructor removes the handler, and the guard covers the rest.
    QPointer<MainWindow> self(this);
    Mirtavel::IKvUpdatesService::Shared()->SetInstallHandler([self](std::function<void(bool)> install) {
        if (self)
            self->answerInstallRequest(install);
        else
            install(false);
    });
}

void MainWindow::answerInstallRequest(const std::function<void(bool)> &install)
{
    // close() is false while the window stays (Cancel, a save that failed).
    install(close());
}

void MainWindow::setupCrashReporterUser()
{
    // The program knows no identity of its user; nothing personal goes into reports.
    const QString id;
    const QString email;
    splog_d(QStringLiteral("[MainWindows]: sentry.user: %1; sentry.email:%2").arg(id, email));
    CrashReporter::setUser(id, email);
}

void MainWindow::checkAbnormalExit()
{
    send_ga4_run_log();

    PxIgnoreListPreferences *preferences = PxPreferences::instance()->ignoreListPreferences;
    if (preferences->deleteException != 1)
        return;
    // The mark stands while a removal runs, in any window of the user: with one running now the mark is most likely
    // its own, not a sign that the last one ended badly. Not told, and not written back by this window either, or
    // its next save would set the mark again after that removal has cleared it.
    if (RemovalLock::heldByThisUsersRemoval()) {
        splog_d(QStringLiteral("[MainWindow]: the removal mark is set while a removal of this user runs: not taken "
                               "for an abnormal exit"));
        preferences->deleteException = 0;
        return;
    }
    reportFeatureUsage(featureDeletedExcept, QString());
    QMessageBox box(QMessageBox::Information, tr("Abnormal Exit Detected During Last Deletion"),
        tr("The program exited unexpectedly during the last batch deletion."), QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
    preferences->deleteException = 0;
    PxPreferences::instance()->save();
}
