#pragma once

#include <QtGlobal>

// This program's own build number: minutes since 2026-01-01 00:00 UTC. Updates and content
// packs compare against it.
inline constexpr qint64 kTavoBuild = 429567;
