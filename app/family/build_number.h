#pragma once

#include <QtGlobal>

// This program's own build number: minutes since 2026-01-01 00:00 UTC. Updates and content
// packs compare against it. It is defined where the app library is linked (the build
// system's RADER_TAVO_BUILD), so one compiled tree gives bundles of different builds.
extern const qint64 kTavoBuild;
