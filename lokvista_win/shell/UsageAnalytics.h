#pragma once

#include <QDate>
#include <QString>

// The daily "run_success" usage event. The endpoint is three settings (collect address up to
// "/mp/collect", measurement id, API secret): the build's values, each replaced by the environment
// variable of the same name when that is set. When any is empty, or the address is neither https nor
// plain http to a loopback address, nothing is sent and one line says why. The secret never reaches
// the log. GUI thread; returns at once, the answer is handled later by the event loop.
void send_ga4_run_log();
// The same for a given "today": the date the event stands for and the one stored when it is accepted,
// however late the answer arrives.
void sendRunLog(const QDate &today);

namespace UsageAnalytics
{
struct Endpoint {
    QString collectUrl;
    QString measurementId;
    QString apiSecret;
};
Endpoint configuredEndpoint();
}
