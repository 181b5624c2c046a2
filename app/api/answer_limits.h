#pragma once

#include <QtGlobal>

// No answer is kept past these sizes: a JSON answer is at most a few hundred kilobytes, a
// report PDF a few megabytes. A larger one fails as a TransportError.
inline constexpr qint64 kMaxAnswerBytes = qint64(8) << 20;
inline constexpr qint64 kMaxDownloadBytes = qint64(64) << 20;
