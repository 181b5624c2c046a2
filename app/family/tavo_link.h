#pragma once

#include "family/tavo_profile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Links of the family reach this app as "<scheme>://<action>?<name>=<value>&…", for
// example derizadoz://kundli?name=Asha&dob=1990-05-17&tob=7:05.
std::optional<TavoLinkIn> parseTavoLink(const QString &text);
// The first command-line argument that is one of this app's links; empty when none is.
QString tavoLinkArgument(const QStringList &arguments);

// The platform's hook for links that arrive while the app runs. Links delivered before a
// receiver is set wait for it, in order.
void deliverTavoLink(TavoLinkIn link);
void setTavoLinkReceiver(std::function<void(TavoLinkIn)> receiver);
