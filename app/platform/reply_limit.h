#pragma once

#include <QtGlobal>

class QNetworkReply;

// A ceiling on the size of one answer: the reply is aborted once its announced length or the
// bytes received pass maxBytes, so a server cannot fill memory or disk with an endless body.
void limitReplySize(QNetworkReply *reply, qint64 maxBytes);
// Whether limitReplySize aborted the reply.
bool isReplyTooLarge(const QNetworkReply *reply);
