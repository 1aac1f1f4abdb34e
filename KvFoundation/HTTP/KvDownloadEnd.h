#pragma once

// How a download ended, decided from plain values: what the network said, what arrived, and how the file's
// writer failed, if it did. Kept apart from the reply and the file so that every way a download can end reads
// as one table.

#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvHTTPDownload.h>

#include <QNetworkReply>

#include <memory>
#include <string>

namespace Mirtavel::KvDownload
{
// The file's failure, as its writer tells it.
enum class FileFault {
    None,
    Write, // a write, the flush, the close or the rename failed
    NoSpace, // the volume is full, or its free space ran below the reserve
    StreamCutShort, // every byte written, but the encoded stream in them does not end
    BodyRefused, // the body's decoder refused it: damaged, or decoded past a bound
};

struct ReplyEnd {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool cancelAsked = false; // Cancel() aborted the reply (a time-out ends it with the same code)
    bool headersSeen = false;
    int status = 0; // the HTTP status, 0 without one
    qint64 declared = -1; // Content-Length, -1 without one
    qint64 received = 0; // body bytes, those still in the reply included
    qint64 limit = 0; // the most the body may bring
    bool encoded = false; // the body is labelled with an encoding, and so is decoded into the file
    FileFault file = FileFault::None; // so far: a reply still running may meet a file that failed
    std::string fileFailure; // the writer's words for it
};

enum class Outcome {
    Whole, // the body goes to the file
    Cancelled, // silent: nobody is told
    TooLong,
    HttpStatus, // an error status: its code is the status
    CutShort, // fewer bytes than declared, none of an undeclared length, or an encoded stream that does not end
    NetworkError,
    WriteFailed,
    NoSpace,
    BodyRefused,
};

Outcome Decide(const ReplyEnd &end);
// The record for the outcome, function "DownloadFinished"; null for Whole and Cancelled.
std::shared_ptr<const IKvError> RecordOf(Outcome outcome, const ReplyEnd &end);

// The records the handlers make as the body comes, all of the finished handler's name.
std::shared_ptr<const IKvError> DownloadError(int code, const std::string &text);
std::shared_ptr<const IKvError> TooLong(qint64 limit);
} // namespace Mirtavel::KvDownload
