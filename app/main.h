#pragma once

#include <QWidget>

// C-linkage entry the host resolves from data/app.so: builds the app inside `content` and
// calls `ready` once the first frame is built. Returns non-zero when the app cannot start.
extern "C" Q_DECL_EXPORT int rader_app_main(int argc, char **argv, QWidget *content,
                                            void (*ready)(void *), void *readyContext);
