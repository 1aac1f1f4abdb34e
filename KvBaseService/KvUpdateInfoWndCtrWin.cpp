#include "KvUpdateInfoWndCtrWin.h"

#include "KvBaseServiceGlobals.h"
#include "KvWindowHolder.h"

#include <Mirtavel/IKvLocalizationMgr.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>

using namespace Mirtavel;

namespace
{
// Release notes come from the update server and may name any file, a FIFO or /dev/zero included, as an
// image or a style sheet. They stay rich text, but no resource is ever loaded for them. An image gets a
// blank pixel: given nothing, Qt's image handler would read the named file itself.
class KvInertTextDocument final : public QTextDocument
{
public:
    explicit KvInertTextDocument(QObject *parent)
        : QTextDocument(parent)
    {
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }

protected:
    QVariant loadResource(int type, const QUrl &) override
    {
        if (type != ImageResource)
            return QVariant();
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
};
} // namespace

KvUpdateInfoWndCtrWin::KvUpdateInfoWndCtrWin()
{
    m_ui.setupUi(this);
    m_ui.textEditContent->setDocument(new KvInertTextDocument(m_ui.textEditContent));
    m_ui.iconLabel->setPixmap(QGuiApplication::windowIcon().pixmap(100, 100));
    const QString buttonStyle = QStringLiteral("QPushButton{padding:4px 8px;}");
    for (QPushButton *button : { m_ui.pushButtonSkip, m_ui.pushButtonCancel, m_ui.pushButtonInstall })
        button->setStyleSheet(buttonStyle);
    UpdateTexts();
    IKvLocalizationMgr::SharedLocalizationMgr()->AddListener([this](KvLanguageCode, void *) { UpdateTexts(); }, this);
}

KvUpdateInfoWndCtrWin::~KvUpdateInfoWndCtrWin()
{
    IKvLocalizationMgr::SharedLocalizationMgr()->RemoveListener(this);
    m_version.reset();
    m_callback = nullptr;
}

void KvUpdateInfoWndCtrWin::ShowUpdateInfo(
    std::shared_ptr<const IKvBuildVersion> version, std::function<void(KvInfoWindowCompleteCode)> callback)
{
    m_version = std::move(version);
    m_callback = std::move(callback);
    // A window already on screen gets no show event: its versions would stay those of the record before.
    if (isVisible())
        UpdateTexts();
    show();
    m_ui.textEditContent->setText(QString::fromStdString(m_version ? m_version->GetUpdateContent() : std::string()));
}

void KvUpdateInfoWndCtrWin::UpdateTexts()
{
    QString name = QStringLiteral("App");
    QString current = QStringLiteral("1.0.0");
    QString offered = QStringLiteral("2.0.0");
    if (const auto meta = IKvUpdatesService::Shared()->GetProductMeta()) {
        name = QString::fromStdString(meta->GetName());
        current = QString::fromStdString(meta->GetVersion());
    }
    if (m_version)
        offered = QString::fromStdString(m_version->GetVersion());

    setWindowTitle(QObject::tr("Software Update"));
    // One pass of arg() each: a %1 inside a version from the server stays text.
    if (IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode() == KvLanguageCodeJapanese)
        m_ui.labelTitle->setText(QStringLiteral("%1 %2").arg(name, tr("is available!")));
    else
        m_ui.labelTitle->setText(QStringLiteral("%1 %2 %3").arg(tr("A new version of"), name, tr("is available!")));
    m_ui.labelTitle2->setText(QStringLiteral("%1 %2 %3 %4%5")
                                  .arg(name, offered, tr("is now available---you have"), current,
                                      tr(". Would you like to download it now?")));
    m_ui.labelNotes->setText(tr("Release notes:"));
    m_ui.pushButtonSkip->setText(tr("Skip This Version"));
    m_ui.pushButtonCancel->setText(tr("Remind Me Later"));
    m_ui.pushButtonInstall->setText(tr("Install Update"));
}

void KvUpdateInfoWndCtrWin::showEvent(QShowEvent *)
{
    UpdateTexts();
}

void KvUpdateInfoWndCtrWin::closeEvent(QCloseEvent *event)
{
    KvLeaveHolder(KvBaseServiceGlobals::UpdateInfoHolder(), this);
    event->accept();
}

void KvUpdateInfoWndCtrWin::on_pushButtonSkip_clicked()
{
    Answer(KvInfoWindowSkipVersion);
}

void KvUpdateInfoWndCtrWin::on_pushButtonCancel_clicked()
{
    Answer(KvInfoWindowRemindLater);
}

void KvUpdateInfoWndCtrWin::on_pushButtonInstall_clicked()
{
    Answer(KvInfoWindowInstallUpdate);
}

void KvUpdateInfoWndCtrWin::Answer(KvInfoWindowCompleteCode code)
{
    const std::function<void(KvInfoWindowCompleteCode)> callback = m_callback;
    if (callback)
        callback(code);
    close();
}
