#include "KvDownloadEnd.h"

#include "KvErrorAt.h"

#include <cstdio>

namespace Mirtavel::KvDownload
{
namespace
{
    const char *errorName(QNetworkReply::NetworkError error)
    {
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return "Connection Refused Error";
        case QNetworkReply::RemoteHostClosedError:
            return "Remote Host Closed Error";
        default:
            return "Unknown Error";
        }
    }

    std::shared_ptr<const IKvError> networkError(int code, QNetworkReply::NetworkError error)
    {
        return DownloadError(code, std::string("KvHTTPDownloadWin download error:") + errorName(error));
    }

    std::shared_ptr<const IKvError> cutShort(qint64 received, qint64 declared)
    {
        // Every declared byte came, but the encoded stream in them does not end.
        if (declared >= 0 && received >= declared)
            return DownloadError(
                KvDownloadErrorCutShort, "The download was cut short: its encoding ends before its stream does");
        char text[160];
        if (declared >= 0)
            std::snprintf(text, sizeof text, "The download was cut short: %lld of %lld bytes",
                static_cast<long long>(received), static_cast<long long>(declared));
        else
            std::snprintf(text, sizeof text, "The download was cut short: %lld bytes of an undeclared length",
                static_cast<long long>(received));
        return DownloadError(KvDownloadErrorCutShort, text);
    }
} // namespace

Outcome Decide(const ReplyEnd &end)
{
    // The file's failure first: the reply is stopped for it wherever it stands, and a reply that brought its
    // body whole is no success while its file failed.
    switch (end.file) {
    case FileFault::Write:
        return Outcome::WriteFailed;
    case FileFault::NoSpace:
        return Outcome::NoSpace;
    case FileFault::StreamCutShort:
        return Outcome::CutShort;
    case FileFault::BodyRefused:
        return Outcome::BodyRefused;
    case FileFault::None:
        break;
    }
    // A cancel and a time-out both end the reply with Qt's cancel code: only a cancel stays silent.
    if (end.error == QNetworkReply::OperationCanceledError && end.cancelAsked)
        return Outcome::Cancelled;
    if (end.received > end.limit)
        return Outcome::TooLong;
    if (end.error != QNetworkReply::NoError && end.status >= 400 && end.status <= 599)
        return Outcome::HttpStatus;
    // Qt ends a body cut off before its length with "remote host closed", or with success when it sees the
    // closed socket before the close is reported, and one whose chunk size it cannot read with success: none
    // is a whole body. A body without a declared length has no end to check but its first byte, and an empty
    // one is never an installer.
    const bool serverClosed = end.error == QNetworkReply::NoError || end.error == QNetworkReply::RemoteHostClosedError;
    const bool cut = end.headersSeen
        && (end.declared >= 0 ? end.received < end.declared && serverClosed
                              : end.received == 0 && end.error == QNetworkReply::NoError);
    if (cut)
        return Outcome::CutShort;
    if (end.error != QNetworkReply::NoError)
        return Outcome::NetworkError;
    // An empty body holds no encoded stream, so none that ends: nothing an encoding labels is empty.
    if (end.headersSeen && end.encoded && end.received == 0)
        return Outcome::CutShort;
    return Outcome::Whole;
}

std::shared_ptr<const IKvError> RecordOf(Outcome outcome, const ReplyEnd &end)
{
    switch (outcome) {
    case Outcome::Whole:
    case Outcome::Cancelled:
        return nullptr;
    case Outcome::TooLong:
        return TooLong(end.limit);
    case Outcome::HttpStatus:
        return networkError(end.status, end.error);
    case Outcome::CutShort:
        return cutShort(end.received, end.declared);
    case Outcome::WriteFailed:
        return DownloadError(KvErrFailure, "Failed to write file: " + end.fileFailure);
    case Outcome::NoSpace:
        // The writer's own words when it stopped for the reserve, else the system's for a full volume.
        return DownloadError(KvDownloadErrorNoSpace,
            end.fileFailure.rfind("Not enough disk space", 0) == 0 ? end.fileFailure
                                                                   : "Failed to write file: " + end.fileFailure);
    case Outcome::BodyRefused:
        return DownloadError(KvErrFailure, "KvHTTPDownloadWin download error:" + end.fileFailure);
    case Outcome::NetworkError:
        break;
    }
    return networkError(KvErrFailure, end.error);
}

std::shared_ptr<const IKvError> DownloadError(int code, const std::string &text)
{
    return KV_ERROR_AT("DownloadFinished", code, "Error", "%s", text.c_str());
}

std::shared_ptr<const IKvError> TooLong(qint64 limit)
{
    return DownloadError(
        KvErrFailure, "KvHTTPDownloadWin download error:Body longer than " + std::to_string(limit) + " bytes");
}
} // namespace Mirtavel::KvDownload
