/*
 * Sends one usage event over HTTP and remembers the day it was accepted, so that later runs on
 * that day send nothing. sendRunLog makes sure a client id is stored, checks the day, then the
 * endpoint, and only then builds the address and the JSON body and posts them. The answer arrives
 * through the event loop, where a handler logs it and, on success, stores the date. The client id
 * and that date are kept in the program's settings.
 */
#include "UsageAnalytics.h"

#include "SharedConstants.h"
#include "TLogger.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace
{
const QString clientIdKey = QStringLiteral("ClientID");
const QString lastRunKey = QStringLiteral("LastRunSuccessDate");

QString setting(const char *name, const char *built)
{
    // A variable that is set but empty still replaces the build's value, and an empty setting
    // makes sendRunLog stop before sending.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromUtf8(built);
}

// Why the address cannot be used; empty when it can.
QString unusableReason(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the collect address is not a valid URL");
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("the collect address carries a user, a query or a fragment");
    if (url.scheme() == QLatin1String("https"))
        return QString();
    // QHostAddress parses a numeric address and looks up no names, so plain http to "localhost" is
    // refused while a numeric loopback address passes.
    if (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback())
        return QString();
    return QStringLiteral("the collect address is neither https nor http to this machine");
}

// Qt's error texts name the whole URL, query and secret included: only the address without its query
// may be logged.
QString withoutSecrets(QString text, const QUrl &url, const QString &secret)
{
    const QString bare = url.adjusted(QUrl::RemoveQuery).toString();
    // Whole addresses go first: once the secret inside them was replaced, these forms would no
    // longer match and the rest of the query would stay in the text.
    for (const QString &form : { url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString() })
        text.replace(form, bare);
    // Replacing an empty string would insert the marker between all the characters.
    if (!secret.isEmpty()) {
        text.replace(secret, QStringLiteral("<hidden>"));
        // The secret can also appear percent-encoded, as "a%2Fb" for "a/b", which the plain
        // replacement misses.
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("<hidden>"));
    }
    return text;
}
} // namespace

namespace UsageAnalytics
{
Endpoint configuredEndpoint()
{
    return { setting("LV_ANALYTICS_COLLECT_URL", LV_ANALYTICS_COLLECT_URL).trimmed(),
        setting("LV_ANALYTICS_MEASUREMENT_ID", LV_ANALYTICS_MEASUREMENT_ID).trimmed(),
        setting("LV_ANALYTICS_API_SECRET", LV_ANALYTICS_API_SECRET).trimmed() };
}
} // namespace UsageAnalytics

void send_ga4_run_log()
{
    sendRunLog(QDate::currentDate());
}

void sendRunLog(const QDate &today)
{
    const QString date = today.toString(Qt::ISODate);

    // The program's own store: the same one that keeps "Language".
    QSettings settings(appBrand, appDisplayName);
    QString clientId = settings.value(clientIdKey).toString();
    if (clientId.isEmpty()) {
        clientId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        settings.setValue(clientIdKey, clientId);
        // Written out at once, so the next run finds the same id even if this one ends abruptly.
        // This happens before the checks below, so an id is stored even when nothing is sent.
        settings.sync();
    }
    // A value stored with braces is sent without them and left as it is.
    clientId.remove(QRegularExpression(QStringLiteral("^[{]|[}]$")));

    // The stored date changes only after a successful answer, so a failed attempt is repeated at
    // the next call, even on the same day.
    if (settings.value(lastRunKey).toString() == date) {
        splog_d(QStringLiteral("[MainWindows]: send_ga4_run_log:: Already sent today. clientId: %1").arg(clientId));
        return;
    }

    const UsageAnalytics::Endpoint endpoint = UsageAnalytics::configuredEndpoint();
    if (endpoint.collectUrl.isEmpty() || endpoint.measurementId.isEmpty() || endpoint.apiSecret.isEmpty()) {
        splog_d(QStringLiteral("[MainWindows]: send_ga4_run_log:: not sent: no analytics endpoint is set."));
        return;
    }
    // Strict parsing leaves a malformed address invalid, for unusableReason to report, where the
    // tolerant mode would try to repair it.
    QUrl url(endpoint.collectUrl, QUrl::StrictMode);
    const QString reason = unusableReason(url);
    if (!reason.isEmpty()) {
        splog_d(QStringLiteral("[MainWindows]: send_ga4_run_log:: not sent: %1.").arg(reason));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("measurement_id"), endpoint.measurementId);
    query.addQueryItem(QStringLiteral("api_secret"), endpoint.apiSecret);
    // Overwrites nothing, since an address with a query of its own was refused above.
    url.setQuery(query);

    QJsonObject params;
    params.insert(QStringLiteral("installer_version"), appVersion);
    params.insert(QStringLiteral("product_name"), appDisplayName);
    QJsonObject event;
    event.insert(QStringLiteral("name"), QStringLiteral("run_success"));
    event.insert(QStringLiteral("params"), params);
    QJsonObject body;
    body.insert(QStringLiteral("client_id"), clientId);
    body.insert(QStringLiteral("events"), QJsonArray { event });

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Owned by the application only so that a run ending before the answer leaves nothing behind; the
    // reply's handler deletes it.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply *reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    const QString secret = endpoint.apiSecret;
    // Everything is captured by value because this function has returned by the time the answer
    // comes. The reply is also the context object, so the handler goes with it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, manager, clientId, date, url, secret] {
        // HTTP error statuses such as 404 count as errors here too, so a rejected event does not
        // store the date.
        if (reply->error() != QNetworkReply::NoError) {
            // One arg call fills all three places, so percent escapes in the error text or the
            // address are not taken for placeholders.
            splog_d(QStringLiteral("[MainWindows]: send_ga4_run_log:: run_success event sent failed. clientId: %1. "
                                   "error=%2 url=%3")
                        .arg(clientId, withoutSecrets(reply->errorString(), url, secret),
                            url.adjusted(QUrl::RemoveQuery).toString()));
        } else {
            splog_d(
                QStringLiteral("[MainWindows]: send_ga4_run_log:: run_success event sent successfully. clientId:[%1]")
                    .arg(clientId));
            QSettings(appBrand, appDisplayName).setValue(lastRunKey, date);
        }
        // Deleted later, not now, because this handler runs inside the reply's own signal.
        reply->deleteLater();
        manager->deleteLater();
    });
}
